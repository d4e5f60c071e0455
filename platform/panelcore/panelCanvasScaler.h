#pragma once
// Keeps the controls of a panel in proportion when the panel is resized: each
// control's geometry (and, when asked, its font) follows the ratio of the
// panel's size to the size it was built with.

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

// The font at `factor` times its size.
QFont velk_scaledFont(const QFont& font, double factor);

class panelCanvasScaler : public QObject
{
    Q_OBJECT

public:
    panelCanvasScaler(QWidget* panel, bool scaleFonts);

    // Remembers where a control sits at the panel's built size.
    void add(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct placement
    {
        QPointer<QWidget> control;
        QRect geometry;
        QFont font;
    };
    void follow();

    QWidget* m_panel;
    QSize m_builtSize;
    bool m_scaleFonts;
    QList<placement> m_controls;
};
