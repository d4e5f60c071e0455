// The window the host shows its panel in: scroll bars for a window smaller
// than its panel, and a panel that asks to be scaled follows its window.
#include "hostWindow.h"

#include "PanelCore.h"
#include "panelFile.h"

#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The attributes go in right after height="300", so a non-empty value must begin with a space. The
// label at 100,50, sized 100x20, is the geometry the scaling test multiplies.
QString writePanel(const QTemporaryDir& dir, const QByteArray& rootAttributes)
{
    const QString file = dir.filePath("panel.velk_ui");
    // The file is flushed and closed when this object goes out of scope, so callers can read it as
    // soon as they have the path.
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<panel width=\"400\" height=\"300\"" + rootAttributes + ">\n"
              "  <control type=\"Label\" name=\"title\" x=\"100\" y=\"50\" width=\"100\" height=\"20\">"
              "<command>text=Studio</command></control>\n</panel>\n");
    return file;
}

TEST(hostWindow, aWindowSmallerThanItsPanelScrolls)
{
    QTemporaryDir dir;
    const QString file = writePanel(dir, "");
    velk_panelDescription description;
    QString error;
    ASSERT_TRUE(velk_readPanelFile(file, &description, &error)) << error.toStdString();
    EXPECT_FALSE(description.scaleWithCanvas);
    PanelCore core;
    auto* panel = core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false);
    ASSERT_TRUE(panel);
    std::unique_ptr<QWidget> window(velk_hostWindowFor(panel, false));
    auto* area = qobject_cast<QScrollArea*>(window.get());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->widget(), panel);
    EXPECT_EQ(window->size(), QSize(400, 300)) << "it opens at the panel's size";

    // The cases run in order on one window. The last comes back to the panel's exact size, where a
    // bar left over would itself take room and call for the other one.
    const struct
    {
        QSize window;
        bool scrolls;
    } cases[] = {{QSize(200, 150), true}, {QSize(600, 500), false}, {QSize(400, 300), false}};
    window->show();
    for (const auto& k : cases) {
        window->resize(k.window);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(area->horizontalScrollBar()->isVisible(), k.scrolls) << k.window.width();
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), k.scrolls) << k.window.width();
        EXPECT_EQ(panel->size(), QSize(400, 300)) << "the panel keeps its size";
    }
    // A deleted widget leaves its parent's child list, so the frame that goes with `window` does
    // not delete the panel again.
    delete panel; // before its frame, as the host does
}

TEST(hostWindow, aPanelThatAsksToBeScaledFollowsItsWindow)
{
    QTemporaryDir dir;
    const QString file = writePanel(dir, " scaleWithCanvas=\"true\" scaleFontWithCanvas=\"TRUE\"");
    velk_panelDescription description;
    QString error;
    ASSERT_TRUE(velk_readPanelFile(file, &description, &error)) << error.toStdString();
    EXPECT_TRUE(description.scaleWithCanvas);
    EXPECT_TRUE(description.scaleFontWithCanvas);
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(file, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, true, true));
    ASSERT_TRUE(panel);
    // Here the returned pointer is only another name for the panel, which `panel` owns; it must
    // not be deleted on its own.
    QWidget* window = velk_hostWindowFor(panel.get(), true);
    EXPECT_EQ(window, panel.get()) << "the panel is its own window";
    QWidget* title = panel->findChild<QWidget*>("title");
    ASSERT_TRUE(title);
    const int pointSize = title->font().pointSize();
    window->show();
    window->resize(800, 600);
    QCoreApplication::processEvents();
    // 800x600 is twice the panel's 400x300, so 100,50,100,20 becomes 200,100,200,40.
    EXPECT_EQ(title->geometry(), QRect(200, 100, 200, 40));
    // A font sized in pixels reports a point size of -1, which would make the comparison
    // meaningless.
    if (pointSize > 0) {
        EXPECT_GT(title->font().pointSizeF(), pointSize * 1.5) << "its font grows with it";
    }
    window->resize(200, 150);
    QCoreApplication::processEvents();
    // Half the written size: 100,50,100,20 becomes 50,25,50,10, with nothing left over from the
    // enlargement before it.
    EXPECT_EQ(title->geometry(), QRect(50, 25, 50, 10));
}

} // namespace
