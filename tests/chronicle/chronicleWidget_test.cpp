// The log control as a widget: selection and its slaves, notifications,
// pressing and keys, following new entries, database messages, destruction.
#include "chronicleFixture.h"
#include "velk_modalDriver.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <functional>
#include <QWidget>

namespace {

// A panel control that writes down the commands it gets.
class commandRecorder : public QWidget, public velk_captionTarget
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)
public:
    commandRecorder(QWidget* parent, const QString& name)
        : QWidget(parent)
    {
        // The object name is what the Slave commands refer to.
        setObjectName(name);
    }
    // Keeps the commands in the order they came and leaves the caller's string as it is.
    void setCaption(QString& command) override { received.append(command); }
    QStringList received;
};

// The notifications a control sent, as texts.
class notifications
{
public:
    explicit notifications(chronicle* c)
    {
        // Connected without a receiver object, so the connection ends only with the control: this
        // object has to stay alive and in place while notifications can arrive.
        QObject::connect(c, &chronicle::notify, [this](QString& text) { sent.append(text); });
    }
    QStringList sent;
};

// The tests feed entries to the control with add() and read the effect from its current item, its
// timers and the commands the two slaves wrote down. The control is built here instead of with
// make(), because it looks for its slaves through its parent.
class chronicleWidgetTest : public chronicleTest
{
protected:
    // A panel holding the log control and two slaves, all of it owned by the panel.
    void SetUp() override
    {
        panel = std::make_unique<QWidget>();
        log = new chronicle(panel.get(), "log", {});
        send(log, "dbEnable=false");
        send(log, "dbEnable_reserve=false");
        // Stopped after the settings above, so that no reload left pending empties the list while
        // a test lets events run.
        chronicleProbe::reloadTimer(*log)->stop();
        auto* group = new QWidget(panel.get());
        navigation = new commandRecorder(group, "nav"); // below another widget: found all the same
        form = new commandRecorder(panel.get(), "form");
        log->resize(600, 300);
    }
    void TearDown() override
    {
        // Takes the control and the slaves with it before the base fixture cleans up; the plain
        // pointers are invalid from here on. Where a test has already destroyed the panel, this
        // does nothing.
        panel.reset();
        chronicleTest::TearDown();
    }

    // Reports one entry at 10:00 and the given second, padded to two digits: 5 becomes "10:00:05",
    // so second has to stay within 0 to 59. While the control follows, the new entry also becomes
    // the current one, which steers the slaves and notifies.
    void add(const QString& device, int second, int level = 1)
    {
        chronicleProbe::report(*log, logReport(QString("2024-03-07 10:00:%1").arg(second, 2, 10, QChar('0')), 0,
                                               "proc", device, "grp", level, 0, "text"));
    }

    std::unique_ptr<QWidget> panel;
    chronicle* log = nullptr;
    commandRecorder* navigation = nullptr;
    commandRecorder* form = nullptr;
};

TEST_F(chronicleWidgetTest, SelectingAnEntrySteersTheSlavesAndNotifies)
{
    send(log, "Slave.Navigate=nav");
    send(log, "Slave.Form.Device=form");
    add("RTR_MAIN", 0);
    add("O'Brien", 1);
    EXPECT_EQ(navigation->received, QStringList({"navigatedest=RTR_MAIN", "navigatedest=O'Brien"}))
        << "each followed entry is selected";
    // Following has already sent commands for both entries. They are dropped here, and the spy is
    // connected only now, so that what is counted below comes from the two selections alone.
    navigation->received.clear();
    form->received.clear();

    notifications spy(log);
    // The second entry is current after the adds, so selecting the first and then the second makes
    // two real changes.
    log->setCurrentItem(entry(log, 0));
    log->setCurrentItem(entry(log, 1));
    EXPECT_EQ(navigation->received, QStringList({"navigatedest=RTR_MAIN", "navigatedest=O'Brien"}));
    // The form gets a filter condition, so the quote in the name is doubled inside the SQL text;
    // the navigation command above carries the name as it is.
    EXPECT_EQ(form->received, QStringList({"Filter.Set=device_name='RTR_MAIN'", "Filter.Set=device_name='O''Brien'"}));
    EXPECT_EQ(spy.sent, QStringList({"button.log=logItemChanged", "button.log=logItemChanged"}));

    // Switches off the notification only: the count stays at 2 while the navigation slave still
    // gets its command.
    send(log, "notify.changed=false");
    log->setCurrentItem(entry(log, 0));
    EXPECT_EQ(spy.sent.size(), 2);
    EXPECT_EQ(navigation->received.last(), "navigatedest=RTR_MAIN");
}

TEST_F(chronicleWidgetTest, SlavesThatAreMissingOrNotWidgets)
{
    // Can be found by name like a slave, but is no widget and so cannot take a command.
    auto* notAWidget = new QObject(panel.get());
    notAWidget->setObjectName("plain");
    send(log, "Slave.Navigate=plain");
    send(log, "Slave.Form.Device=nobody");
    velk_debugCapture debug;
    add("RTR_MAIN", 0);
    EXPECT_TRUE(debug.contains("chronicle::selectionChanged - Not derived from QWidget"));
    // The roles are swapped: now the form slave is the plain object and the navigation slave is
    // missing. The form's message lacks the "chronicle::selectionChanged" prefix, so the two
    // checks below tell them apart and show that a missing navigation slave does not give the
    // prefixed one.
    send(log, "Slave.Form.Device=plain");
    send(log, "Slave.Navigate=nobody");
    // Without this the message from the first half would satisfy the check below.
    debug.clear();
    add("RTR_MAIN", 1);
    EXPECT_TRUE(debug.contains("Not derived from QWidget"));
    EXPECT_FALSE(debug.contains("chronicle::selectionChanged - Not derived from QWidget"));
    EXPECT_TRUE(navigation->received.isEmpty());
    EXPECT_TRUE(form->received.isEmpty());

    // The name "nav" does exist in the panel, but this control is not part of it.
    chronicle orphan(nullptr, "orphan", {});
    chronicleProbe::reloadTimer(orphan)->stop();
    send(&orphan, "Slave.Navigate=nav");
    chronicleProbe::report(orphan, logReport("2024-03-07 10:00:00", 0, "p", "d", "g", 1, 0, "t"));
    EXPECT_TRUE(navigation->received.isEmpty()) << "a control without a parent finds nothing";
}

TEST_F(chronicleWidgetTest, TheFirstOfTwoSlavesWithOneNameGetsTheCommand)
{
    // Made later than the other "nav", which sits one level deeper inside the group, so it is the
    // depth and not the age that decides.
    auto* second = new commandRecorder(panel.get(), "nav");
    send(log, "Slave.Navigate=nav");
    add("VTR_1", 0);
    EXPECT_EQ(second->received, QStringList({"navigatedest=VTR_1"})) << "a child of the panel comes first";
    EXPECT_TRUE(navigation->received.isEmpty());
}

TEST_F(chronicleWidgetTest, PressingPausesFollowingForThirtySeconds)
{
    panel->show();
    for (int second = 0; second < 5; ++second)
        add("d", second);
    ASSERT_EQ(log->currentItem(), entry(log, 4));
    notifications spy(log);
    const QRect second = log->visualItemRect(entry(log, 1));
    QTest::mousePress(log->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(log->currentItem(), entry(log, 1));
    EXPECT_FALSE(chronicleProbe::autoFollow(*log));
    EXPECT_TRUE(chronicleProbe::scrollTimer(*log)->isActive());
    // The press first moves the selection, so the change is notified before the press itself.
    EXPECT_EQ(spy.sent, QStringList({"button.log=logItemChanged", "button.log=pressed"}));
    QTest::mouseRelease(log->viewport(), Qt::LeftButton, {}, second.center());

    add("d", 30);
    EXPECT_EQ(log->currentItem(), entry(log, 1)) << "paused: the new entry is not selected";

    // A press below the entries pauses as well, and with notify.pressed off
    // says nothing.
    send(log, "notify.pressed=false");
    spy.sent.clear();
    // Stopped so that an active timer after the click can only come from that click. The change
    // notification is still on, so the empty list below also shows that the selection did not
    // move.
    chronicleProbe::scrollTimer(*log)->stop();
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, QPoint(10, log->viewport()->height() - 3));
    EXPECT_TRUE(chronicleProbe::scrollTimer(*log)->isActive());
    EXPECT_TRUE(spy.sent.isEmpty());

    // The end of the pause selects the newest entry again.
    chronicleProbe::scrollTimer(*log)->stop();
    // Called directly in place of waiting out the 30 seconds.
    log->StartScroll();
    EXPECT_TRUE(chronicleProbe::autoFollow(*log));
    EXPECT_EQ(log->currentItem(), log->topLevelItem(log->topLevelItemCount() - 1));
}

TEST_F(chronicleWidgetTest, NavigationKeysPauseOnlyInAutoMode)
{
    panel->show();
    log->setFocus();
    for (int second = 0; second < 5; ++second)
        add("d", second);
    struct Case
    {
        const char* mode;
        Qt::Key key;
        bool pauses;
    };
    // End pauses nothing because it leads to the newest entry, and Left, Right and A do not move
    // through the entries. Outside Auto mode even Up and Down leave the timer alone.
    const Case cases[] = {
        {"Auto", Qt::Key_Up, true},        {"Auto", Qt::Key_Down, true},   {"Auto", Qt::Key_Home, true},
        {"Auto", Qt::Key_End, false},      {"Auto", Qt::Key_PageUp, true}, {"Auto", Qt::Key_PageDown, true},
        {"Auto", Qt::Key_Left, false},     {"Auto", Qt::Key_Right, false}, {"Auto", Qt::Key_A, false},
        {"Always", Qt::Key_Up, false},     {"Never", Qt::Key_Down, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.mode << " key " << row.key);
        send(log, QStringLiteral("scrollMode=") + row.mode);
        chronicleProbe::scrollTimer(*log)->stop();
        // Brings following back after the row before, which may have paused it, so each key starts
        // from the same state.
        log->StartScroll();
        const QTreeWidgetItem* before = log->currentItem();
        QTest::keyClick(log, row.key);
        EXPECT_EQ(chronicleProbe::scrollTimer(*log)->isActive(), row.pauses);
        EXPECT_EQ(chronicleProbe::autoFollow(*log), !row.pauses);
        // Up is the key to check: with the newest entry current there is one above it to move to,
        // while Down would have nowhere to go.
        if (row.key == Qt::Key_Up) {
            EXPECT_NE(log->currentItem(), before) << "the key still reaches the list";
        }
    }
}

// Reading back: the wheel, the scroll bar, the keys or a press away from the
// newest entries hold the view and the selection where the operator put them,
// and the list says so, with the entries that arrived meanwhile, until the
// view is at the newest end again or End is pressed.
TEST_F(chronicleWidgetTest, ReadingBackHoldsTheViewUntilTheNewestEndOrEnd)
{
    panel->show();
    log->setFocus();
    for (int second = 0; second < 60; ++second)
        add("d", second);
    QScrollBar* bar = log->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "more entries than the list shows";
    // The minutes run on through all the ways, so each arrival is later than the 60 entries at
    // 10:00. Four ways with 1 + 2 + 1 arrivals and one more at the end use minutes 1 to 17, which
    // stays a valid time.
    int minute = 1;
    const auto arrive = [&](int count) {
        for (int n = 0; n < count; ++n)
            chronicleProbe::report(*log, logReport(QString("2024-03-07 10:%1:00").arg(minute++, 2, 10, QChar('0')), 0,
                                                   "proc", "new", "grp", 1, 0, "text"));
    };
    // A label that was never made and one that is hidden both read as an empty text.
    const auto notice = [&]() -> QString {
        auto* label = log->findChild<QLabel*>("followNotice");
        return label && label->isVisible() ? label->text() : QString();
    };
    // Looked up at each call, since every arrival changes which entry is last.
    const auto newest = [&] { return log->topLevelItem(log->topLevelItemCount() - 1); };

    const struct
    {
        const char* name;
        std::function<void()> readBack;
        std::function<void()> comeBack;
    } ways[] = {
        {"the wheel",
         [&] {
             // One wheel notch is 120, so this scrolls three notches up.
             QWheelEvent wheel(QPointF(50, 50), log->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 360),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(log->viewport(), &wheel);
         },
         [&] {
             // 200 notches down is far more than the list holds; the scroll bar stops at its
             // maximum, the newest end.
             QWheelEvent wheel(QPointF(50, 50), log->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                               QPoint(0, -120 * 200), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(log->viewport(), &wheel);
         }},
        {"the scroll bar", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepSub); },
         [&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }},
        {"page up, then End", [&] { QTest::keyClick(log, Qt::Key_PageUp); }, [&] { QTest::keyClick(log, Qt::Key_End); }},
        {"a press after scrolling, then page down to the end",
         [&] {
             // The scroll has to come before the press: the entry's rectangle depends on the
             // scroll position, and a press with the newest entries in view would only start the
             // 30 second pause.
             bar->setValue(0);
             QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, log->visualItemRect(entry(log, 2)).center());
         },
         [&] {
             // Pages down until following resumes. The limit of 40 ends the loop if it never does,
             // and the checks after comeBack() then fail.
             for (int n = 0; n < 40 && !chronicleProbe::autoFollow(*log); ++n)
                 QTest::keyClick(log, Qt::Key_PageDown);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Starts each way from following at the newest end; the two assertions below make sure of
        // it, since the later comparisons mean nothing otherwise.
        log->StartScroll();
        ASSERT_EQ(log->currentItem(), newest());
        ASSERT_EQ(bar->value(), bar->maximum());
        way.readBack();
        EXPECT_FALSE(chronicleProbe::autoFollow(*log));
        EXPECT_FALSE(chronicleProbe::scrollTimer(*log)->isActive()) << "held, not paused for 30 s";
        EXPECT_LT(bar->value(), bar->maximum());
        EXPECT_EQ(notice(), "Following paused - End follows the newest entries");
        // Taken after reading back and before the arrivals, to show that new entries move neither
        // the view nor the selection.
        const int value = bar->value();
        QTreeWidgetItem* current = log->currentItem();

        arrive(1);
        EXPECT_EQ(notice(), "Following paused: 1 new entry - End follows the newest entries");
        arrive(2);
        EXPECT_EQ(log->currentItem(), current) << "the selection stays";
        EXPECT_EQ(bar->value(), value) << "the view stays";
        // The count adds up over arrivals, 1 + 2 = 3. The same numbers are expected of each way,
        // so coming back also has to start the count anew.
        EXPECT_EQ(notice(), "Following paused: 3 new entries - End follows the newest entries");

        way.comeBack();
        EXPECT_TRUE(chronicleProbe::autoFollow(*log));
        EXPECT_EQ(log->currentItem(), newest());
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_EQ(notice(), "");
        arrive(1);
        EXPECT_EQ(log->currentItem(), newest()) << "following again";
    }

    // A press with the newest entries in view pauses for 30 s, and says so.
    log->StartScroll();
    // The view is at its end here, unlike in the ways above, so the pause runs on the timer
    // instead of holding until the operator returns.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, log->visualItemRect(newest()).center());
    EXPECT_TRUE(chronicleProbe::scrollTimer(*log)->isActive());
    EXPECT_EQ(chronicleProbe::scrollTimer(*log)->interval(), 30000);
    EXPECT_EQ(notice(), "Following paused - End follows the newest entries");
    arrive(1);
    EXPECT_EQ(notice(), "Following paused: 1 new entry - End follows the newest entries");
    // Taken while the notice with its count is showing, before the pause ends.
    velk_keepScreenshot(panel.get(), "chronicleFollowPaused");
    chronicleProbe::scrollTimer(*log)->stop();
    log->StartScroll();
    EXPECT_EQ(notice(), "");
}

TEST_F(chronicleWidgetTest, NeverModeStillPausesAndTheEndOfThePauseSelectsNothing)
{
    panel->show();
    add("d", 0);
    add("d", 1);
    // The older entry is made current so that a jump to the newest at the end of the pause would
    // be noticed.
    log->setCurrentItem(entry(log, 0));
    send(log, "scrollMode=Never");
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, log->visualItemRect(entry(log, 0)).center());
    EXPECT_TRUE(chronicleProbe::scrollTimer(*log)->isActive());
    EXPECT_FALSE(chronicleProbe::autoFollow(*log));
    chronicleProbe::scrollTimer(*log)->stop();
    log->StartScroll();
    // The end of the pause sets the follow flag again in this mode too; only the selection of the
    // newest entry is left out.
    EXPECT_TRUE(chronicleProbe::autoFollow(*log));
    EXPECT_EQ(log->currentItem(), entry(log, 0));
}

TEST_F(chronicleWidgetTest, DatabaseMessagesBecomeAlarmEntries)
{
    velk_debugCapture debug;
    log->databaseMessage("Access denied for user 'ops'");
    EXPECT_EQ(log->topLevelItemCount(), 0) << "posted, not shown at once";
    // Delivers what is posted to this control at once, without running an event loop.
    QCoreApplication::sendPostedEvents(log);
    ASSERT_EQ(log->topLevelItemCount(), 1);
    const logLbi* message = entry(log, 0);
    EXPECT_EQ(message->logText(), "Access denied for user 'ops'");
    EXPECT_EQ(message->level(), 4);
    EXPECT_EQ(message->state(), 2);
    EXPECT_EQ(message->device(), "Database");
    EXPECT_TRUE(message->process().isEmpty());
    EXPECT_TRUE(message->group().isEmpty());
    EXPECT_LE(qAbs(message->dateTime().secsTo(QDateTime::currentDateTime())), 2);
    // Not counted among the status entries, although its device is "Database".
    EXPECT_FALSE(chronicleProbe::statusItems(*log).contains(const_cast<logLbi*>(message)));
    EXPECT_TRUE(debug.contains("customEvent. 3628"));

    // An event type the control has no use for, User + 7 = 1007: its number is logged like that of
    // the message event, but no entry is added.
    QEvent other(QEvent::Type(QEvent::User + 7));
    QCoreApplication::sendEvent(log, &other);
    EXPECT_TRUE(debug.contains(QString("customEvent. %1").arg(QEvent::User + 7)));
    EXPECT_EQ(log->topLevelItemCount(), 1);
}

TEST_F(chronicleWidgetTest, DestructionStopsItsThreadsInOrder)
{
    velk_debugCapture debug;
    // Destroys the control within this call, so the capture above already holds every line its
    // destructor wrote.
    panel.reset();
    const QStringList lines = debug.lines();
    const int stop = int(lines.indexOf("stop the connection thread"));
    const int wait = int(lines.indexOf("wait for connection thread to terminate"));
    const int done = int(lines.indexOf("delete connection object"));
    // indexOf() gives -1 for a line that is absent. With stop at 0 or more, the two comparisons
    // below also fail if either of the later lines is missing.
    ASSERT_GE(stop, 0);
    EXPECT_LT(stop, wait);
    EXPECT_LT(wait, done);
    // The whole line is compared, so the line break at its end belongs to the text.
    const int queueGone = int(lines.indexOf("LQT - log queue destructor finished\n"));
    // Needs its own check: an absent line would be -1, which is below stop and would pass the
    // comparison that follows.
    ASSERT_GE(queueGone, 0);
    EXPECT_LT(queueGone, stop) << "the queue goes first";
}

} // namespace

#include "chronicleWidget_test.moc"
