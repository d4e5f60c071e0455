/*
 * Turns a help reference into the path of an HTML page and shows that page in a viewer window.
 * Showing a page and enabling a help button both ask velk_helpExists, which checks the path
 * velk_helpPage builds, so the button and the viewer agree on which references work. Each
 * top-level window reuses its own viewer.
 */
#include "velk_help.h"

#include "velk_helpViewer.h"
#include "velk_installLayout.h"
#include "velk_system.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

// The facility's own pages come first; an installed system falls back on
// the pages it was installed with.
QString velk_designerHelpFolder()
{
    const QString facility = velk_systemRoot() + QLatin1String("/windows/lib/qt_plugins/designer");
    if (QFileInfo(facility).isDir())
        return facility;
    const QString installed = velk_installedHelpFolder();
    // With neither folder present the facility's path is returned, so the result may name a folder
    // that does not exist.
    return installed.isEmpty() || !QFileInfo(installed).isDir() ? facility : installed;
}

QString velk_helpPage(const QString& reference)
{
    // "docs\router.chm::take.html" becomes "docs/router/take.html", and "docs/router.chm" becomes
    // "docs/router/index.html". A file without the .chm ending is returned as it is, its topic
    // dropped.
    QString text = reference;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype topicAt = text.indexOf(QLatin1String("::"));
    const QString file = topicAt < 0 ? text : text.left(topicAt);
    QString topic = topicAt < 0 ? QString() : text.mid(topicAt + 2);
    const QLatin1String compiled(".chm");
    if (!file.endsWith(compiled, Qt::CaseInsensitive))
        return file;
    const QString folder = file.left(file.size() - compiled.size());
    if (topic.isEmpty())
        return folder + QLatin1String("/index.html");
    if (!topic.startsWith(QLatin1Char('/')))
        topic.prepend(QLatin1Char('/'));
    return folder + topic;
}

bool velk_helpExists(const QString& reference)
{
    return !reference.isEmpty() && QFileInfo(velk_helpPage(reference)).isFile();
}

bool velk_showHelp(QWidget* owner, const QString& reference)
{
    if (!velk_helpExists(reference))
        return false;
    // A viewer that belongs to the asking window is not blocked by that
    // window's modality; a viewer without an owner is shared.
    static QPointer<velk_helpViewer> shared;
    QWidget* window = owner ? owner->window() : nullptr;
    velk_helpViewer* viewer = window ? window->findChild<velk_helpViewer*>(QString(), Qt::FindDirectChildrenOnly)
                                     : shared.data();
    if (!viewer) {
        viewer = new velk_helpViewer(window);
        if (!window) {
            // No parent frees this viewer, so closing it must; the QPointer then turns null and
            // the next request builds another.
            viewer->setAttribute(Qt::WA_DeleteOnClose);
            shared = viewer;
        }
    }
    viewer->showPage(velk_helpPage(reference));
    return true;
}

void velk_enableHelpButton(QWidget* button, const QString& reference)
{
    if (button)
        button->setEnabled(velk_helpExists(reference));
}
