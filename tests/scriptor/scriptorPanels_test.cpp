// Panels and popups that scripts build, show, target, pop up, remove and
// destroy, and the notifications of their controls to ButtonCallback.
#include "scriptorPanelFixture.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

namespace {

class scriptorPanelsTest : public scriptorPanelTest
{
protected:
    // A shown panel "main" and an open popup "ask", watched.
    struct openPanels
    {
        // These pointers turn null when their object is deleted, by whomever, so a test can ask
        // about a panel after it may have gone.
        QPointer<QWidget> panel;
        // The popup's panel is registered under the popup's own name, so "ask" is found among the
        // panels and among the popups.
        QPointer<QWidget> content;
        QPointer<velk_popup> popup;
    };
    openPanels openMainAndAsk(scriptor* c)
    {
        // A child widget is visible only when its parent is, so the control is shown before its
        // panels.
        c->show();
        eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
        eval(c, "velk:panelPopup('ask', 'confirm.velk_ui')");
        return {scriptorPanelProbe::panel(c, "main"), scriptorPanelProbe::panel(c, "ask"),
                scriptorPanelProbe::popup(c, "ask")};
    }
};

TEST_F(scriptorPanelsTest, ShowBuildsAPanelOnceOnTheControlAndTargetsItEachTime)
{
    scriptor* c = running(buttonRecorder);
    c->show();
    velk_debugCapture debug;
    EXPECT_EQ(eval(c, "velk:panelShow('main', 'router.velk_ui', 'RTR_MAIN')"), "true");
    EXPECT_TRUE(debug.contains("scriptor::PanelShow target: isNil:0 isString:1"));
    QWidget* panel = scriptorPanelProbe::panel(c, "main");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), c);
    EXPECT_FALSE(panel->isWindow());
    EXPECT_TRUE(panel->isVisible());
    // The size comes from the panel file, which says 300 by 200.
    EXPECT_EQ(panel->size(), QSize(300, 200));
    QWidget* inner = on(panel, "inner");
    ASSERT_NE(inner, nullptr);
    // The target reaches the script control on the panel as the command "instance=RTR_MAIN", which
    // its recorder script keeps.
    EXPECT_EQ(seen(inner), "instance=RTR_MAIN");

    // Again: the same panel, shown and targeted again; only string targets count.
    debug.clear();
    EXPECT_EQ(eval(c, "velk:panelShow('main', 'router.velk_ui', 5)"), "true");
    EXPECT_TRUE(debug.contains("scriptor::PanelShow target: isNil:0 isString:0"));
    // The other file is never built: a name already registered brings back its panel whatever file
    // is given.
    EXPECT_EQ(eval(c, "velk:panelShow('main', 'other.velk_ui')"), "true");
    EXPECT_TRUE(debug.contains("scriptor::PanelShow target: isNil:1 isString:0"));
    EXPECT_EQ(scriptorPanelProbe::panel(c, "main"), panel);
    EXPECT_EQ(scriptorPanelProbe::panelCount(c), 1);
    // One entry for each of the three calls. The number and the missing target were both sent on
    // as an empty instance.
    EXPECT_EQ(seen(inner), "instance=RTR_MAIN|instance=|instance=");
}

TEST_F(scriptorPanelsTest, InitBuildsHiddenAndShowLaterKeepsThePanel)
{
    scriptor* c = running(buttonRecorder);
    c->show();
    EXPECT_EQ(eval(c, "velk:panelInit('later', 'router.velk_ui', 'RTR_STUDIO_A')"), "true");
    QWidget* panel = scriptorPanelProbe::panel(c, "later");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(seen(on(panel, "inner")), "instance=RTR_STUDIO_A");
    // For a registered name panelInit only sends the target, so the panel stays hidden and its
    // control sees "instance=again".
    EXPECT_EQ(eval(c, "velk:panelInit('later', 'router.velk_ui', 'again')"), "true");
    EXPECT_FALSE(panel->isVisible()) << "panelInit never shows";

    EXPECT_EQ(eval(c, "velk:panelShow('later', 'router.velk_ui', 'RTR_STUDIO_B')"), "true");
    EXPECT_EQ(scriptorPanelProbe::panel(c, "later"), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(seen(on(panel, "inner")), "instance=RTR_STUDIO_A|instance=again|instance=RTR_STUDIO_B");
}

// The answer is true when no panel has that name and false when the target was sent. A nil target
// goes out as an empty "instance=", as it does for panelShow.
TEST_F(scriptorPanelsTest, TargetNeedsARegisteredPanel)
{
    scriptor* c = running(buttonRecorder);
    eval(c, "velk:panelInit('p', 'router.velk_ui', '')");
    QWidget* inner = on(scriptorPanelProbe::panel(c, "p"), "inner");
    EXPECT_EQ(eval(c, "velk:panelTarget('nothing', 'RTR_MAIN')"), "true");
    EXPECT_EQ(eval(c, "velk:panelTarget('P', 'RTR_MAIN')"), "true") << "names compare with their case";
    EXPECT_EQ(eval(c, "velk:panelTarget('p', 'VTR_1')"), "false");
    EXPECT_EQ(eval(c, "velk:panelTarget('p', nil)"), "false");
    EXPECT_EQ(seen(inner), "instance=|instance=VTR_1|instance=");

    // The host's "instance=" goes to every registered panel, and to the script.
    eval(c, "velk:panelInit('q', 'router.velk_ui', 'x')");
    // An "instance=" from the host adds one entry on both panels, after whatever each was targeted
    // with before.
    send(c, "instance=UMD_MCR");
    EXPECT_EQ(seen(inner), "instance=|instance=VTR_1|instance=|instance=UMD_MCR");
    EXPECT_EQ(seen(on(scriptorPanelProbe::panel(c, "q"), "inner")), "instance=x|instance=UMD_MCR");
}

// panelShow and panelInit answer true here as they do on success, so only the debug text and the
// empty registry show the failure. For panelPopup true does mean failure, since an opened popup
// answers false.
TEST_F(scriptorPanelsTest, APanelThatCannotBeBuiltIsNamed)
{
    scriptor* c = running(buttonRecorder);
    velk_debugCapture debug;
    EXPECT_EQ(eval(c, "velk:panelShow('gone', 'missing.velk_ui', 'x')"), "true");
    EXPECT_TRUE(debug.contains("couldn't create panel: " + dir() + "/missing.velk_ui"));
    EXPECT_EQ(eval(c, "velk:panelInit('gone', 'missing.velk_ui', 'x')"), "true");
    EXPECT_EQ(eval(c, "velk:panelPopup('gone', 'missing.velk_ui')"), "true");
    EXPECT_TRUE(debug.contains("couldn't create panel: gone"));
    // A failed build stops before the target is looked at; otherwise the string 'x' would have
    // produced this line.
    EXPECT_FALSE(debug.contains("scriptor::PanelShow target: isNil:0 isString:1"));
    EXPECT_EQ(scriptorPanelProbe::panelCount(c), 0);
    EXPECT_EQ(scriptorPanelProbe::popupCount(c), 0);
}

// For a panel, false means it was found and handled, true that the name is unknown. Removing only
// hides it and keeps it registered, so showing it again brings back the same widget.
TEST_F(scriptorPanelsTest, RemoveHidesAPanelAndDestroyDeletesIt)
{
    scriptor* c = running(buttonRecorder);
    c->show();
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    QPointer<QWidget> panel = scriptorPanelProbe::panel(c, "main");
    EXPECT_EQ(eval(c, "velk:panelRemove('main')"), "false");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(eval(c, "velk:panelShow('main', 'router.velk_ui', '')"), "true");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(eval(c, "velk:panelRemove('nothing')"), "true");

    EXPECT_EQ(eval(c, "velk:panelDestroy('main')"), "false");
    EXPECT_EQ(eval(c, "velk:panelTarget('main', 'x')"), "true") << "gone from the registry at once";
    EXPECT_FALSE(panel.isNull()) << "deleted on the next pass of the event loop";
    settleDeletions();
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(eval(c, "velk:panelDestroy('main')"), "true");

    // A panel deleted by anyone else leaves the registry too.
    eval(c, "velk:panelShow('other', 'router.velk_ui', '')");
    // No event loop pass follows before the count, so the registry has to drop the entry during
    // the deletion itself. The name is free at once for a new panel.
    delete scriptorPanelProbe::panel(c, "other");
    EXPECT_EQ(scriptorPanelProbe::panelCount(c), 0);
    EXPECT_EQ(eval(c, "velk:panelShow('other', 'router.velk_ui', '')"), "true");
    EXPECT_EQ(scriptorPanelProbe::panelCount(c), 1);
}

TEST_F(scriptorPanelsTest, ControlsNotifyButtonCallbackWithTheirNameAndPanel)
{
    scriptor* c = running(buttonRecorder);
    c->show();
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    QWidget* panel = scriptorPanelProbe::panel(c, "main");
    // One click makes two notifications, pressed and released, and the script hears both with the
    // names of panel and button.
    on<QAbstractButton>(panel, "take")->click();
    EXPECT_EQ(take(c), "main/take button=pressed|main/take button=released");

    // A text without "=" gives a table with only the sender's name and panel.
    send(on<scriptor>(panel, "inner"), "say=hello");
    // The recorder passes on the bare text "hello". Without an "=" the table has neither command
    // nor value, which the script writes as "-".
    EXPECT_EQ(take(c), "main/inner -=-");

    // A sender that no registered panel holds any more: the panel field is empty.
    eval(c, "velk:panelDestroy('main')");
    // The destroyed panel leaves the registry now but is deleted only by settleDeletions below.
    // Until then the raw pointer and the button on it stay valid and can be clicked.
    velk_debugCapture debug;
    on<QAbstractButton>(panel, "cancel")->click();
    EXPECT_TRUE(debug.contains("Panel not found for in cancel (velk_button)"));
    // The panel field is present but empty; a field the table lacked would show as "-".
    EXPECT_EQ(take(c), "/cancel button=pressed|/cancel button=released");
    settleDeletions();
}

// A script without ButtonCallback is an ordinary case and leaves no debug line at all, while an
// error inside the callback is reported each time it occurs.
TEST_F(scriptorPanelsTest, NotificationsWithoutButtonCallbackAreDroppedAndErrorsReported)
{
    scriptor* quiet = running(deviceRecorder, "quiet");
    quiet->show();
    eval(quiet, "velk:panelShow('main', 'router.velk_ui', '')");
    {
        velk_debugCapture debug;
        on<QAbstractButton>(scriptorPanelProbe::panel(quiet, "main"), "take")->click();
        EXPECT_TRUE(debug.lines().isEmpty()) << debug.lines().join('\n').toStdString();
    }

    scriptor* failing = running(deviceRecorder + "function ButtonCallback(t) error('no ' .. t.id, 0) end\n", "failing");
    failing->show();
    eval(failing, "velk:panelShow('main', 'router.velk_ui', '')");
    velk_debugCapture debug;
    on<QAbstractButton>(scriptorPanelProbe::panel(failing, "main"), "take")->click();
    // The callback fails once for pressed and once for released, so the first failure does not
    // switch it off.
    EXPECT_EQ(debug.count("scriptor ButtonCallback ERROR:no take"), 2);
    EXPECT_EQ(eval(failing, "1 + 1"), "2") << "the control goes on";
}

// Popup answers differ from panel answers: panelPopup gives false once the popup is open, and
// panelRemove gives true although it found and deleted it.
TEST_F(scriptorPanelsTest, APopupShowsItsPanelAtTheMouseAndItsControlsReachTheScript)
{
    scriptor* c = running(buttonRecorder);
    c->show();
    EXPECT_EQ(eval(c, "velk:panelPopup('ask', 'confirm.velk_ui')"), "false");
    velk_popup* popup = scriptorPanelProbe::popup(c, "ask");
    ASSERT_NE(popup, nullptr);
    EXPECT_STREQ(popup->metaObject()->className(), "velk_popup");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), popup);
    QWidget* panel = scriptorPanelProbe::panel(c, "ask");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(popup->content(), panel);
    EXPECT_TRUE(popup->isAncestorOf(panel));
    // The built size of 160 by 60 also becomes the panel's minimum, so the popup cannot squeeze
    // it.
    EXPECT_EQ(panel->minimumSize(), QSize(160, 60));

    on<QAbstractButton>(panel, "ok")->click();
    EXPECT_EQ(take(c), "ask/ok button=pressed|ask/ok button=released");

    // Asked again while open: the same popup, nothing new.
    EXPECT_EQ(eval(c, "velk:panelPopup('ask', 'confirm.velk_ui', {width = 500, height = 500})"), "false");
    EXPECT_EQ(scriptorPanelProbe::popup(c, "ask"), popup);
    // The size table of the second call has no effect, because the popup is already open.
    EXPECT_EQ(panel->minimumSize(), QSize(160, 60));

    // Removing a popup deletes it with its panel and answers true.
    QPointer<velk_popup> gone(popup);
    EXPECT_EQ(eval(c, "velk:panelRemove('ask')"), "true");
    // True means unknown name: the panel is out of the registry before the event loop has deleted
    // anything.
    EXPECT_EQ(eval(c, "velk:panelTarget('ask', 'x')"), "true");
    settleDeletions();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(scriptorPanelProbe::popupCount(c), 0);
    EXPECT_EQ(scriptorPanelProbe::panelCount(c), 0);

    // panelDestroy does the same and answers false.
    eval(c, "velk:panelPopup('ask', 'confirm.velk_ui')");
    gone = scriptorPanelProbe::popup(c, "ask");
    EXPECT_EQ(eval(c, "velk:panelDestroy('ask')"), "false");
    settleDeletions();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(scriptorPanelProbe::panelCount(c), 0);
}

// Hiding is the end of a popup, however it comes about. Its panel is deleted with it, and asking
// for the same name later builds a new one.
TEST_F(scriptorPanelsTest, APopupThatHidesGoesWithItsPanelAndIsNeverShownAgain)
{
    scriptor* c = running(buttonRecorder);
    c->show();
    eval(c, "velk:panelPopup('ask', 'confirm.velk_ui')");
    QPointer<velk_popup> popup = scriptorPanelProbe::popup(c, "ask");
    QPointer<QWidget> panel = scriptorPanelProbe::panel(c, "ask");
    take(c);
    popup->hide(); // the operator clicked elsewhere
    // The panel is detached as soon as the popup hides; both objects are deleted only when the
    // event loop runs.
    EXPECT_EQ(popup->content(), nullptr);
    settleDeletions();
    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(scriptorPanelProbe::popupCount(c), 0);
    EXPECT_EQ(scriptorPanelProbe::panelCount(c), 0);
    // The closing arrives at ButtonCallback like a control's notification, with the popup's name
    // as panel, an empty id and "popup=closed" as command and value.
    EXPECT_EQ(take(c), "ask/ popup=closed") << "the script hears that the operator closed it";

    EXPECT_EQ(eval(c, "velk:panelPopup('ask', 'confirm.velk_ui')"), "false");
    EXPECT_NE(scriptorPanelProbe::popup(c, "ask"), nullptr);
    EXPECT_TRUE(scriptorPanelProbe::popup(c, "ask")->isVisible());

    // Escape closes it the same way; a popup the script removes says nothing.
    QTest::keyClick(scriptorPanelProbe::popup(c, "ask"), Qt::Key_Escape);
    settleDeletions();
    EXPECT_EQ(scriptorPanelProbe::popupCount(c), 0);
    EXPECT_EQ(take(c), "ask/ popup=closed");
    eval(c, "velk:panelPopup('ask', 'confirm.velk_ui')");
    eval(c, "velk:panelRemove('ask')");
    settleDeletions();
    // Only a closing from outside is reported. A script that removes the popup itself already
    // knows, so nothing is collected here.
    EXPECT_EQ(take(c), "");
}

// A click outside the popup closes it and still reaches the button it was
// aimed at, after the script heard of the closing.
TEST_F(scriptorPanelsTest, AClickOutsideAPopupClosesItAndReachesItsTarget)
{
    scriptor* c = running(buttonRecorder);
    // The control has to be larger than the 300 by 200 panel, so that the button is not cut off
    // and can be hit.
    c->resize(400, 300);
    const openPanels open = openMainAndAsk(c);
    ASSERT_TRUE(open.popup && open.panel);
    auto* cancel = on<QAbstractButton>(open.panel, "cancel");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c));
    // A fixed place clear of the button, since the popup opens at the mouse, wherever that happens
    // to be. The checks below stop the test if the popup still covers its target.
    open.popup->move(c->mapToGlobal(QPoint(220, 200)));
    const QPoint target = cancel->mapToGlobal(cancel->rect().center());
    ASSERT_FALSE(open.popup->geometry().contains(target)) << "the popup lies over the button";
    ASSERT_EQ(QApplication::widgetAt(target), cancel);
    take(c);

    // An open popup receives mouse presses made outside it too. The event therefore carries the
    // button's place in the popup's own coordinates, beyond its edges, along with the true global
    // position.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(open.popup->mapFromGlobal(target)), QPointF(target),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(open.popup, &press);
    settleDeletions();
    EXPECT_TRUE(open.popup.isNull());
    // The order matters: the script learns that the popup is gone before the button speaks. The
    // single press is enough for both of the button's notifications.
    EXPECT_EQ(take(c), "ask/ popup=closed|main/cancel button=pressed|main/cancel button=released");
}

TEST_F(scriptorPanelsTest, PopupSizes)
{
    scriptor* c = running(buttonRecorder);
    c->show();
    struct Case
    {
        const char* name;
        const char* call;
        QSize size;
    } cases[] = {
        {"empty file", "velk:panelPopup('p', '')", QSize(100, 30)},
        {"nil file", "velk:panelPopup('p', nil, nil)", QSize(100, 30)},
        {"sized", "velk:panelPopup('p', 'confirm.velk_ui', {width = 200, height = 120})", QSize(200, 120)},
        {"numeric strings", "velk:panelPopup('p', '', {width = '220', height = 90})", QSize(220, 90)},
        {"zero width keeps the built size", "velk:panelPopup('p', 'confirm.velk_ui', {width = 0, height = 90})",
         QSize(160, 60)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(eval(c, k.call), "false");
        QWidget* panel = scriptorPanelProbe::panel(c, "p");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->size(), k.size);
        EXPECT_EQ(panel->minimumSize(), k.size);
        EXPECT_STREQ(panel->metaObject()->className(), "velk_client_runtime");
        // All cases share the name "p". A popup left open would be returned again with its old
        // size, so it has to go before the next case.
        eval(c, "velk:panelRemove('p')");
        settleDeletions();
    }

    // The size is checked before anything is built, and the Lua error comes back as eval's text. A
    // missing width and a number in place of the table both give the same message as a width that
    // is no number.
    for (const char* call : {"velk:panelPopup('p', '', {width = 'wide', height = 10})",
                             "velk:panelPopup('p', '', {height = 10})", "velk:panelPopup('p', '', 5)"}) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(eval(c, call).endsWith("panelPopup: the size's \"width\" is not a number")) << eval(c, call).toStdString();
        EXPECT_EQ(scriptorPanelProbe::panelCount(c), 0) << "nothing built";
    }
    // Width is checked first, so the height is named only when the width is good.
    EXPECT_TRUE(eval(c, "velk:panelPopup('p', '', {width = 10, height = {}})")
                    .endsWith("panelPopup: the size's \"height\" is not a number"));
}

// Here no control is in the middle of a notification, so the reload deletes panels and popup on
// the spot; the pointers are null before any deferred deletion has run.
TEST_F(scriptorPanelsTest, ReloadingTheScriptDeletesItsPanelsAndPopups)
{
    scriptor* c = running(buttonRecorder);
    const openPanels open = openMainAndAsk(c);
    send(c, "scriptname=s");
    EXPECT_TRUE(open.panel.isNull());
    EXPECT_TRUE(open.content.isNull());
    EXPECT_TRUE(open.popup.isNull());
    EXPECT_EQ(scriptorPanelProbe::panelCount(c), 0);
    EXPECT_EQ(scriptorPanelProbe::popupCount(c), 0);
    settleDeletions();

    // Whoever deletes a popup's panel, the popup closes and goes after it.
    eval(c, "velk:panelPopup('ask', 'confirm.velk_ui')");
    QPointer<velk_popup> popup = scriptorPanelProbe::popup(c, "ask");
    delete scriptorPanelProbe::panel(c, "ask");
    // The popup hides at once but still exists, so it may be asked here; it goes with the deferred
    // deletions below.
    EXPECT_FALSE(popup->isVisible());
    settleDeletions();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(scriptorPanelProbe::popupCount(c), 0);
}

TEST_F(scriptorPanelsTest, DestroyingTheControlWithAnOpenPopupTakesEverythingAlong)
{
    // The fixture's list owns the control, so clearing it runs the destructor while the popup is
    // still open.
    const openPanels open = openMainAndAsk(running(buttonRecorder));
    controls.clear();
    EXPECT_TRUE(open.panel.isNull());
    EXPECT_TRUE(open.content.isNull());
    EXPECT_TRUE(open.popup.isNull());
    // Anything still queued is delivered after the control has gone, so an event that relied on it
    // would show here.
    settleDeletions();
}

// ButtonCallback may delete the very panel (or popup) whose control is
// notifying it; the control is still inside its own signal then.
TEST_F(scriptorPanelsTest, AButtonCallbackMayDestroyThePanelThatNotifies)
{
    // The second ButtonCallback replaces the one from buttonRecorder, as the later definition of a
    // global wins. It acts on pressed alone, while the button still has its released to send.
    scriptor* c = running(buttonRecorder
                          + "function ButtonCallback(t)\n"
                            "  got[#got + 1] = t.panel .. '/' .. t.id\n"
                            "  if t.value == 'pressed' then\n"
                            "    if t.panel == 'ask' then velk:panelRemove(t.panel) else velk:panelDestroy(t.panel) end\n"
                            "  end\n"
                            "end\n");
    c->show();
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    QPointer<QWidget> panel = scriptorPanelProbe::panel(c, "main");
    on<QAbstractButton>(panel, "take")->click();
    // The panel outlives its own destruction by the script until the event loop runs, because the
    // button has to return from its signal first.
    EXPECT_FALSE(panel.isNull());
    settleDeletions();
    EXPECT_TRUE(panel.isNull());

    eval(c, "velk:panelPopup('ask', 'confirm.velk_ui')");
    QPointer<velk_popup> popup = scriptorPanelProbe::popup(c, "ask");
    on<QAbstractButton>(scriptorPanelProbe::panel(c, "ask"), "ok")->click();
    settleDeletions();
    EXPECT_TRUE(popup.isNull());
    // Pressed still carries the panel's name. Released comes after the removal, so its panel is
    // empty: "main/take" and then "/take". No "popup=closed" appears, since the script removed the
    // popup itself.
    EXPECT_EQ(take(c), "main/take|/take|ask/ok|/ok");
}

// A host that reloads the script when it hears of a press: the reload comes
// while the pressed control is still notifying.
TEST_F(scriptorPanelsTest, AReloadWhileAControlNotifiesDeletesItsPanelsLater)
{
    scriptor* c = running(buttonRecorder + "function ButtonCallback(t) velk:hostNotify('reload') end\n");
    // The reload runs inside the call chain of the button's signal: button, ButtonCallback,
    // hostNotify, this function, and back into the control.
    QObject::connect(c, &velk_client_runtime::notify, c, [c](QString& text) {
        if (text == "reload")
            send(c, "scriptname=s");
    });
    const openPanels open = openMainAndAsk(c);
    on<QAbstractButton>(open.content, "ok")->click();
    // The registry is emptied at once although the widgets remain, so the new script cannot meet
    // the old one's panels.
    EXPECT_EQ(scriptorPanelProbe::panelCount(c), 0) << "the reloaded script starts without panels";
    // Both objects must still exist here, hidden, because the click has only just returned through
    // them. Deleting them on the spot, as an ordinary reload does, would destroy the button inside
    // its own signal.
    EXPECT_FALSE(open.panel->isVisible());
    EXPECT_FALSE(open.popup->isVisible());
    settleDeletions();
    EXPECT_TRUE(open.panel.isNull());
    EXPECT_TRUE(open.popup.isNull());
}

} // namespace
