/*
 * Relays a form field to and from a borrowed control as captions; with the control gone, reads are
 * empty and writes do nothing.
 */
#include "FormWidget.h"

#include "velk_captionTarget.h"

FormWidget::FormWidget(QWidget* form, QWidget* target)
    : QWidget(form)
    , m_target(target)
{
    hide();
}

QString FormWidget::content() const
{
    if (!m_target)
        return QString();
    QString answer = QStringLiteral("return=text");
    velk_sendCaption(m_target, answer);
    // Without any "=" in the answer, indexOf gives -1 and mid(0) returns the whole answer.
    return answer.mid(answer.indexOf(QLatin1Char('=')) + 1);
}

void FormWidget::setContent(const QString& value)
{
    if (!m_target)
        return;
    QString command = QLatin1String("text=") + value;
    velk_sendCaption(m_target, command);
}
