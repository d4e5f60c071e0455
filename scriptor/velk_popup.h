#pragma once
// A popup menu that shows one panel, popped up at the mouse cursor. When it
// starts to hide, the panel goes on the next pass of the event loop, and the
// popup after it (its owner schedules that on hiding()).
//
// The panel sits in the menu's one widget item inside a holder that belongs
// to the item, so the menu never holds a widget that someone else can
// delete: a panel deleted elsewhere (a script reload, the script control
// going) leaves the holder empty, and the popup closes.

#include <QMenu>
#include <QPointer>
#include <QString>

class QWidgetAction;

class velk_popup : public QMenu
{
    Q_OBJECT

public:
    // Pops up at once when `content` is given; the popup then owns it.
    explicit velk_popup(QWidget* parent, QWidget* content = nullptr);
    ~velk_popup() override;

    // The panel shown; null once the popup has begun to hide or the panel is gone.
    QWidget* content() const { return m_content; }

public slots:
    void aboutToHide();
    // The panel is gone: nothing is left to show.
    void childDestroyed();

signals:
    void hiding();
    void notify(QString& text); // declared for the panel protocol; never emitted

protected:
    void paintEvent(QPaintEvent* event) override;
    // A press outside the popup closes it and then reaches what it was
    // aimed at, so the operator's click is not lost.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setContent(QWidget* content);

    QPointer<QWidget> m_content;
    QWidgetAction* m_item = nullptr; // the menu's one item, owned by the menu
};
