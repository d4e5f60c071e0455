/*
 * Applies a named style sheet to a widget: getStyle() has findSheet() parse the facility's style
 * sheet file and take the text of the first style element with that id. The file is read again at
 * each call, so an edit shows at the next one.
 */
#include "velk_cachedData.h"

#include "velk_system.h"
#include "velk_text.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QWidget>

namespace {

bool findSheet(const QString& style, QString* sheet)
{
    QFile in(velk_systemRoot() + QStringLiteral("/config/stylesheets.xml"));
    QDomDocument document;
    if (!in.open(QIODevice::ReadOnly) || !velk_setXmlContent(&document, in.readAll()))
        return false;
    const QDomElement root = document.documentElement();
    for (QDomElement e = root.firstChildElement(QStringLiteral("style")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("style"))) {
        if (e.attribute(QStringLiteral("id")) == style) {
            *sheet = e.text();
            return true;
        }
    }
    return false;
}

} // namespace

void velk_stylesheet::getStyle(QString& style, QWidget* widget)
{
    if (!widget || style.isEmpty())
        return;
    QString sheet;
    // An unknown style or an unreadable file leaves the widget's present sheet in place.
    if (findSheet(style, &sheet))
        widget->setStyleSheet(sheet);
}
