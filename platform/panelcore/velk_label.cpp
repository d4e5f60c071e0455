#include "velk_label.h"

#include "panelTextCaption.h"

velk_label::velk_label(QWidget* parent, const QString& name)
    : QLabel(parent)
{
    setObjectName(name);
    // Texts come from scripts and devices: "<spare>" is a name, not markup.
    setTextFormat(Qt::PlainText);
}

void velk_label::setCaption(QString& command)
{
    velk_textCaption(this, m_style, command);
}
