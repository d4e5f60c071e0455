// The panel host: loads the plug-ins, opens one panel as its window.

#include "PanelCore.h"
#include "hostDebugLog.h"
#include "hostDrivers.h"
#include "hostFirstPaint.h"
#include "hostNavigation.h"
#include "hostNotifyLog.h"
#include "hostOptions.h"
#include "hostPaths.h"
#include "hostPresses.h"
#include "hostStandardError.h"
#include "hostWindow.h"
#include "hostWindowTitle.h"
#include "panelDesigner.h"
#include "panelPasswords.h"
#include "panelFile.h"
#include "panelUiFile.h"
#include "velk_installLayout.h"
#include "velk_plugin_loader.h"
#include "velk_system.h"

#include <QApplication>
#include <QDir>
#include <QSet>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void fail(const QString& message)
{
    hostStandardError::writeLine(QStringLiteral("velk-panel-host: %1").arg(message), true);
}

// The build's own plug-ins (or the installed ones), then those of
// VELK_PLUGIN_PATH (which is named when it is missing); a folder is read once.
QString pluginFolder()
{
    const QString folder = QLatin1String(velk_runsFromBuild() ? "/../plugins" : "/" VELK_BIN_TO_PLUGINS);
    return QFileInfo(QCoreApplication::applicationDirPath() + folder).canonicalFilePath();
}

void loadPlugins()
{
    QStringList loaded;
    const QString own = pluginFolder();
    if (!own.isEmpty()) {
        velk_plugin_loader::loadFolder(own);
        loaded.append(own);
    }
    if (qEnvironmentVariableIsEmpty("VELK_PLUGIN_PATH"))
        return;
    const QString named = qEnvironmentVariable("VELK_PLUGIN_PATH");
    const QString canonical = QFileInfo(named).canonicalFilePath();
    if (canonical.isEmpty() || !loaded.contains(canonical))
        velk_plugin_loader::loadFolder(canonical.isEmpty() ? named : canonical);
}

// The debug output (the controls' trace lines) goes to standard error when
// asked for, otherwise into the workstation's debug log file, which the first
// line says.
void placeDebugOutput(bool debugOption)
{
    if (velk_hostDebugOnStandardError(debugOption))
        return;
    const QByteArray set = qgetenv("CC_WORKSTATION");
    const int workstation = set.isEmpty() ? 1 : std::atoi(set.constData());
    const QString wanted = velk_hostDebugLogFile(workstation);
    QString file, error;
    if (hostStandardError::writeDebugTo(wanted, &file, &error)) {
        hostStandardError::writeLine(
            QStringLiteral("velk-panel-host: debug output in %1 (--debug or VELK_DEBUG=1: here)").arg(file), true);
    } else {
        hostStandardError::writeLine(
            QStringLiteral("velk-panel-host: cannot write the debug output to %1: %2; it comes here").arg(wanted, error),
            true);
    }
}

} // namespace

int main(int argc, char** argv)
{
    hostStandardError::start();
    std::atexit(hostStandardError::finish);
    qInstallMessageHandler(hostStandardError::messageHandler);
    velk_setDebugStringSink(hostStandardError::debuggerOutput);
    // Saying where the files are needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paths") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Read before the toolkit starts, so that the debug output is placed
    // before its first line.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    velk_hostOptions options;
    QString error;
    const bool parsed = velk_parseHostArguments(arguments, &options, &error);
    if (parsed && !options.help && !options.paths)
        placeDebugOutput(options.debug);
    QApplication app(argc, argv);

    if (!parsed) {
        fail(error);
        fail(velk_hostUsage());
        return 1;
    }
    if (options.help) {
        std::printf("%s\n", velk_hostUsage().toLocal8Bit().constData());
        return 0;
    }

    // Without a facility of its own the host is workstation 1 of the default one.
    if (velk_useDefaultFacility() && qEnvironmentVariableIsEmpty("CC_WORKSTATION"))
        qputenv("CC_WORKSTATION", "1");
    // Panels name their scripts relative to the facility's panels folder, so
    // the host works there. The screenshot, and a panel that exists where the
    // host was started, keep the caller's folder; other relative panels lie
    // below the panels folder.
    if (!options.screenshot.isEmpty())
        options.screenshot = QFileInfo(options.screenshot).absoluteFilePath();
    if (QFileInfo::exists(options.panel))
        options.panel = QFileInfo(options.panel).absoluteFilePath();
    if (options.paths) {
        std::printf("%s", velk_hostPaths(pluginFolder()).toLocal8Bit().constData());
        return 0;
    }
    QDir::setCurrent(velk_systemRoot() + QLatin1String("/panels"));
    loadPlugins();

    // A form drawn in Qt Designer is designed there: saving writes panel files.
    if (options.design && velk_isDesignerForm(velk_panelFilePath(options.panel))) {
        fail(QStringLiteral("%1 is a Qt Designer form: edit it in Qt Designer; --design opens panel files")
                 .arg(options.panel));
        return 1;
    }

    hostDrivers drivers;
    // A panel may ask to be scaled with its window; PanelCore says what is
    // wrong with a file it cannot read.
    velk_panelDescription asked;
    QString unread;
    const bool scaled = velk_readPanelFile(velk_panelFilePath(options.panel), &asked, &unread) && asked.scaleWithCanvas;
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(options.panel, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, scaled,
                                               scaled && asked.scaleFontWithCanvas));
    if (!panel) {
        fail(QStringLiteral("cannot open panel %1").arg(options.panel));
        return 1;
    }
    hostNotifyLog notifyLog;
    notifyLog.listen(panel.get());
    for (QWidget* control : core.widgetList())
        notifyLog.listen(control);
    panelSayClearPasswords(options.panel, core.widgetList());
    QSet<QString> clearPasswordsSaid;
    const int workstation = std::atoi(qgetenv("CC_WORKSTATION").constData());
    const QString title = velk_hostWindowTitle(
        panel->windowTitle().isEmpty() ? panel->objectName() : panel->windowTitle(), workstation, options.design);
    // Holds the panel when the panel is not the window itself; the panel
    // goes first (below), and nothing returns before that.
    std::unique_ptr<QWidget> frame;
    QWidget* window = velk_hostWindowFor(panel.get(), scaled);
    if (window != panel.get())
        frame.reset(window);
    window->setWindowTitle(title);
    std::unique_ptr<panelDesigner> designer;
    if (options.design)
        designer = std::make_unique<panelDesigner>(panel.get(), velk_panelFilePath(options.panel), core.widgetList());

    // The host is the navigation service of its workstation.
    hostNavigation navigation(workstation);
    QObject::connect(&navigation, &hostNavigation::opened, [&](QWidget* window, const QWidgetList& controls) {
        // Once per panel, not at each opening of its window.
        if (!clearPasswordsSaid.contains(window->windowTitle())) {
            clearPasswordsSaid.insert(window->windowTitle());
            panelSayClearPasswords(window->windowTitle(), controls);
        }
        notifyLog.listen(window);
        for (QWidget* control : controls)
            notifyLog.listen(control);
    });
    navigation.start();
    hostPresses presses(options.presses, 500);

    // An embedded facility's drivers run here, once the panel has painted;
    // a broker's facility service runs its own.
    std::unique_ptr<hostFirstPaint> driversStart;
    if (qEnvironmentVariableIsEmpty("VELK_BROKER"))
        driversStart = std::make_unique<hostFirstPaint>(panel.get(), [&drivers] { drivers.startFromFacility(); }, 250);

    bool screenshotFailed = false;
    if (!options.screenshot.isEmpty()) {
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
            if (!panel->grab().save(options.screenshot, "PNG")) {
                fail(QStringLiteral("cannot write the screenshot %1").arg(options.screenshot));
                screenshotFailed = true;
            }
        });
    }
    if (options.quitAfter >= 0)
        QTimer::singleShot(options.quitAfter, &app, &QCoreApplication::quit);

    window->show();
    presses.start();
    const int result = app.exec();
    designer.reset();
    panel.reset(); // out of its frame first: the frame would take it along
    frame.reset();
    return screenshotFailed ? 1 : result;
}
