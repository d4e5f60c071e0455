#pragma once
// The database form's stand-in for one bound panel control. The form's
// record mapper writes a field into `content`, which sends the control
// "text=" and the value; reading `content` asks the control "return=text"
// and gives what follows the first "=" of its answer.
//
// GUI thread; the panel control is borrowed and may go first.

#include <QPointer>
#include <QWidget>

class FormWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString content READ content WRITE setContent USER true)

public:
    // An invisible child of `form`, standing for `target`.
    FormWidget(QWidget* form, QWidget* target);

    QString content() const;
    void setContent(const QString& value);

    QWidget* target() const { return m_target; }

private:
    QPointer<QWidget> m_target;
};
