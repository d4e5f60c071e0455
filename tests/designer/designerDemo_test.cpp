// The panel host on a form drawn in Qt Designer: the demo's router panel as
// a .ui file, driven as the README drives the panel file, shows the same
// tally; the design mode, which saves panel files, leaves forms to Designer.
#include "velk_hostRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

velk_hostRun runHost(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("VELK_DEBUG", "1"); // the trace lines the test reads
    return velk_runHost(QStringLiteral(VELK_HOST_EXE), arguments, environment);
}

// The same take on the panel file and on the form; both pictures are kept
// in the build folder (screenshots/demo-*-after-take.png) to be looked at.
TEST(designerDemo, theFormShowsTheSameTallyAfterATakeAsThePanelFile)
{
    QDir().mkpath(VELK_SCREENSHOT_DIR);
    QImage pictures[2];
    const char* panels[2] = {"demo/demo.velk_ui", "demo/demo.ui"};
    const char* names[2] = {"/demo-file-after-take.png", "/demo-form-after-take.png"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(panels[i]);
        const QString shot = QStringLiteral(VELK_SCREENSHOT_DIR) + QLatin1String(names[i]);
        QFile::remove(shot);
        const velk_hostRun run = runHost({"--quit-after", "8000", "--screenshot", shot, "--press", velk_demoTakePresses,
                                          panels[i]});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        for (const QString& line : velk_demoTakeLines())
            EXPECT_TRUE(run.errors.contains(line)) << line.toStdString() << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("no button")) << run.errors.toStdString();
        pictures[i] = QImage(shot);
        ASSERT_FALSE(pictures[i].isNull());
    }
    ASSERT_EQ(pictures[1].size(), pictures[0].size());
    // The programme output keeps its colour, the destination and the source
    // chosen last are marked, on the form as on the panel file.
    for (const QPoint& at : {QPoint(700, 206), QPoint(30, 206), QPoint(390, 80)})
        EXPECT_EQ(pictures[1].pixelColor(at).name(), pictures[0].pixelColor(at).name()) << at.x() << "," << at.y();
    // The whole router part is the same picture.
    const QRect router(0, 0, 760, 440);
    EXPECT_TRUE(pictures[1].copy(router) == pictures[0].copy(router)) << "the router parts differ";
    EXPECT_EQ(pictures[1].pixelColor(700, 206).name(), "#a01818");
    EXPECT_EQ(pictures[1].pixelColor(30, 206).name(), "#f0b000");
    EXPECT_EQ(pictures[1].pixelColor(390, 80).name(), "#f0b000");
}

TEST(designerDemo, theDesignModeLeavesAFormToDesigner)
{
    const velk_hostRun run = runHost({"--design", "--quit-after", "300", "demo/demo.ui"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("velk-panel-host: demo/demo.ui is a Qt Designer form: edit it in Qt Designer; "
                                    "--design opens panel files\n"))
        << run.errors.toStdString();
}

} // namespace
