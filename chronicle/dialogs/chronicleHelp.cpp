/*
 * Turns a page name into a reference into the library's help and passes it to the velk functions;
 * the button and the viewer use the same reference, so they agree on the page.
 */
#include "chronicleHelp.h"

#include "velk_help.h"

#include <QDebug>
#include <QPushButton>

QString chronicle_helpReference(const char* page)
{
    return velk_designerHelpFolder() + QLatin1String("/chronicle.chm::/docs/") + QLatin1String(page)
        + QLatin1String(".html");
}

void chronicle_enableHelp(QPushButton* button, const char* page)
{
    velk_enableHelpButton(button, chronicle_helpReference(page));
}

void chronicle_showHelp(QWidget* dialog, const char* page)
{
    const QString reference = chronicle_helpReference(page);
    if (!velk_showHelp(dialog, reference))
        qDebug().noquote() << QLatin1String("chronicle: no help page ") + velk_helpPage(reference);
}
