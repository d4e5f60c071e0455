// What the host starts once its panel has painted: not before the first
// paint, once, and never after the window or the waiting has gone.
#include "hostFirstPaint.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Keeps a count of paint events, so a test can read how many had happened at the moment the work
// ran.
class countingWindow : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(hostFirstPaintTest, TheWorkRunsOnceInThePassAfterTheWindowsFirstPaint)
{
    countingWindow window;
    window.resize(200, 100);
    int runs = 0;
    int paintsAtRun = -1;
    // The 60000 ms fallback lies far beyond the 5000 ms wait below, so a run seen in that time
    // comes from the paint and not from the fallback.
    hostFirstPaint waiting(&window, [&] { ++runs; paintsAtRun = window.paints; }, 60000);
    window.show();
    EXPECT_EQ(runs, 0) << "showing is not painting";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 5000);
    EXPECT_TRUE(waiting.hasRun());
    EXPECT_GE(paintsAtRun, 1) << "the paint comes first";

    // update() queues a paint and repaint() paints directly; the short wait then gives a wrongly
    // queued second run time to show.
    window.update();
    window.repaint();
    QCoreApplication::processEvents();
    QTest::qWait(20);
    EXPECT_EQ(runs, 1) << "later paints start nothing";
}

TEST(hostFirstPaintTest, AWindowThatNeverPaintsRunsTheWorkAfterTheFallback)
{
    QWidget window; // never shown
    int runs = 0;
    hostFirstPaint waiting(&window, [&] { ++runs; }, 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 5000);
    // Two more fallback periods pass here, so a timer that repeats would raise the count to 2 or
    // more.
    QTest::qWait(60);
    EXPECT_EQ(runs, 1);
}

TEST(hostFirstPaintTest, NothingRunsOnceTheWindowOrTheWaitingHasGone)
{
    struct gone
    {
        const char* what;
        bool windowGoes;
    };
    for (const gone& c : {gone{"the window", true}, gone{"the waiting", false}}) {
        SCOPED_TRACE(c.what);
        auto window = std::make_unique<QWidget>();
        int runs = 0;
        // When the window goes first, this object outlives it until the end of the round, so it
        // must cope with a destroyed window both when its 30 ms are up and in its own destructor.
        auto waiting = std::make_unique<hostFirstPaint>(window.get(), [&] { ++runs; }, 30);
        window->show();
        if (c.windowGoes)
            window.reset();
        else
            waiting.reset();
        QTest::qWait(120);
        EXPECT_EQ(runs, 0);
    }
}

} // namespace
