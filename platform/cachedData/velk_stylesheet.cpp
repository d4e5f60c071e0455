#include "velk_cachedData.h"

#include "velk_system.h"
#include "velk_text.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QHash>
#include <QWidget>

namespace {

// The sheets of stylesheets.xml by name (the first of a name counts), kept
// while the file's bytes stay the same: a panel styles its buttons by the
// dozen, and reading the file is cheap next to parsing it. Widgets are styled
// on the GUI thread only.
struct namedSheets
{
    bool read = false;
    QByteArray content;
    QHash<QString, QString> sheets;
};

QHash<QString, QString> parseSheets(const QByteArray& content)
{
    QHash<QString, QString> sheets;
    QDomDocument document;
    if (!velk_setXmlContent(&document, content))
        return sheets;
    const QDomElement root = document.documentElement();
    for (QDomElement e = root.firstChildElement(QStringLiteral("style")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("style"))) {
        const QString id = e.attribute(QStringLiteral("id"));
        if (!sheets.contains(id))
            sheets.insert(id, e.text());
    }
    return sheets;
}

bool findSheet(const QString& style, QString* sheet)
{
    static namedSheets cached;
    QFile in(velk_systemRoot() + QStringLiteral("/config/stylesheets.xml"));
    if (!in.open(QIODevice::ReadOnly)) {
        cached = namedSheets();
        return false;
    }
    const QByteArray content = in.readAll();
    if (!cached.read || cached.content != content)
        cached = namedSheets{true, content, parseSheets(content)};
    const auto found = cached.sheets.constFind(style);
    if (found == cached.sheets.constEnd())
        return false;
    *sheet = *found;
    return true;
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
