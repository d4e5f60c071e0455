// Controls on the script's panels: found by name, switched, moved, created,
// written and read; and the script control's own geometry.
#include "PanelCore.h"
#include "scriptorPanelFixture.h"
#include "velk_textCases.h"

#include <QLabel>
#include <memory>

namespace {

using scriptorControlsTest = scriptorPanelTest;

// The calls answer false even when they succeed, so the answer proves little and the widget itself
// is checked after each one.
TEST_F(scriptorControlsTest, StateAndPlaceOfAControl)
{
    scriptor* c = running(buttonRecorder);
    // QWidget::isVisible() is true only if the ancestors are shown as well, so the control has to
    // be on screen for the checks of hide and show.
    c->show();
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    QWidget* take = on(scriptorPanelProbe::panel(c, "main"), "take");
    EXPECT_EQ(eval(c, "velk:controlDisable('main', 'take')"), "false");
    EXPECT_FALSE(take->isEnabled());
    EXPECT_EQ(eval(c, "velk:controlEnable('main', 'take')"), "false");
    EXPECT_TRUE(take->isEnabled());
    EXPECT_EQ(eval(c, "velk:controlHide('main', 'take')"), "false");
    EXPECT_FALSE(take->isVisible());
    EXPECT_EQ(eval(c, "velk:controlShow('main', 'take')"), "false");
    EXPECT_TRUE(take->isVisible());
    // Digits in quotes are taken as a number, so '35' works; 'left' further down is refused with a
    // Lua error.
    EXPECT_EQ(eval(c, "velk:controlMove('main', 'take', 120, '35')"), "false");
    EXPECT_EQ(take->pos(), QPoint(120, 35));
    // controlPosition returns a table, which tostring would not spell out. The inline function
    // turns it into one string.
    EXPECT_EQ(eval(c, "(function() local p = velk:controlPosition('main', 'take') return p.x .. ',' .. p.y end)()"),
              "120,35");
    EXPECT_TRUE(eval(c, "velk:controlMove('main', 'take', 'left', 3)").endsWith("(number expected, got string)"));
}

TEST_F(scriptorControlsTest, OnlyDirectChildrenOfARegisteredPanelAreFound)
{
    scriptor* c = running(buttonRecorder);
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    QWidget* panel = scriptorPanelProbe::panel(c, "main");
    // A child of the title label, not of the panel: a recursive search would find it, the script's
    // lookup must not.
    auto* nested = new QLabel(on(panel, "title"));
    nested->setObjectName("nested");
    // Away from the origin, so that finding the label by mistake would answer 4,4 and not the 0,0
    // of a failed lookup.
    nested->move(4, 4);
    (new QObject(panel))->setObjectName("helper");

    // The result does not tell a failure from a success: false also comes back when a control is
    // found, and 0,0 or an empty text could be real values. The debug line is what tells them
    // apart.
    struct Case
    {
        const char* call;
        const char* result;
        const char* debug;
    } cases[] = {
        {"velk:controlHide('nowhere', 'take')", "false", "can't find panel of name nowhere"},
        {"velk:controlHide('main', 'Take')", "false", "can't find control of name Take on panel main"},
        {"velk:controlEnable('main', 'nested')", "false", "can't find control of name nested on panel main"},
        {"velk:controlShow('main', 'helper')", "false", "found but not widget"},
        {"velk:textPut('text', 'x', 'main', 'nested')", "false", "can't find control of name nested on panel main"},
        {"velk:textGet('text', 'main', 'nested')", "", "can't find control of name nested on panel main"},
        {"velk:textGet('text', 'nowhere', 'title')", "", "can't find panel of name nowhere"},
        {"(function() local p = velk:controlPosition('main', 'nested') return p.x .. ',' .. p.y end)()", "0,0",
         "can't find control of name nested on panel main"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.call);
        velk_debugCapture debug;
        EXPECT_EQ(eval(c, k.call), k.result);
        // Comparing the whole list demands exactly one message for each failed call.
        EXPECT_EQ(debug.lines(), QStringList{k.debug});
    }
    // None of the refused calls may have touched the nested label or the title it lies on.
    EXPECT_TRUE(nested->isVisibleTo(panel));
    EXPECT_EQ(static_cast<QLabel*>(on(panel, "title"))->text(), "Router");
}

// A script reaches the controls of the panel its control lies on through the
// empty panel name, as long as no panel of its own has that name; it cannot
// create controls there.
TEST_F(scriptorControlsTest, TheEmptyPanelNameReachesTheHostsPanel)
{
    write(QStringLiteral("s.lua"), buttonRecorder);
    // The script control is itself a control of this panel, next to the label it is going to
    // reach.
    const QString host = writePanel(QStringLiteral("host.velk_ui"), 400, 200,
                                    control("Label", "note", 10, 5, 200, 20, {"text=Ready"})
                                        + control("scriptor", "logic", 10, 40, 300, 150,
                                                  {"path=" + dir().toUtf8(), "scriptname=s"}));
    PanelCore core;
    std::unique_ptr<QWidget> panel(core.create(host, nullptr, nullptr, nullptr, true, true, 1.0, 1.0, false, false));
    ASSERT_NE(panel, nullptr);
    auto* c = on<scriptor>(panel.get(), "logic");
    ASSERT_NE(c, nullptr);
    auto* note = on<QLabel>(panel.get(), "note");

    EXPECT_EQ(eval(c, "velk:textPut('text', 'Printing', '', 'note')"), "false");
    EXPECT_EQ(note->text(), "Printing");
    // nil for the panel name means the same as the empty name.
    EXPECT_EQ(eval(c, "velk:textGet('text', nil, 'note')"), "Printing");
    eval(c, "velk:controlHide('', 'note')");
    // isVisibleTo() tells whether the label would show if the panel did; the panel itself is not
    // shown in this test, so isVisible() would be false in any case.
    EXPECT_FALSE(note->isVisibleTo(panel.get()));
    {
        velk_debugCapture debug;
        EXPECT_EQ(eval(c, "velk:textGet('text', '', 'missing')"), "");
        // The panel was found and the control was not, so the message names the control; the panel
        // name at its end is empty.
        EXPECT_EQ(debug.lines(), QStringList{"can't find control of name missing on panel "});
    }
    // An empty answer means that nothing was made.
    EXPECT_EQ(eval(c, "velk:controlCreate('', 'made', 'Label', 0, 0, 10, 10, '')"), "");
    EXPECT_EQ(on(panel.get(), "made"), nullptr);

    // A panel of the script's own under the empty name comes first.
    eval(c, "velk:panelShow('', 'router.velk_ui', '')");
    eval(c, "velk:textPut('text', 'Own', '', 'title')");
    EXPECT_EQ(on<QLabel>(scriptorPanelProbe::panel(c, ""), "title")->text(), "Own");
    // Once the script has its own panel of that name, the lookup does not fall back to the host's:
    // note exists there, but not on the script's panel.
    EXPECT_EQ(eval(c, "velk:textGet('text', '', 'note')"), "");

    // A control on no panel has none to reach.
    scriptor* alone = running(buttonRecorder, "alone");
    velk_debugCapture debug;
    EXPECT_EQ(eval(alone, "velk:textGet('text', '', 'note')"), "");
    EXPECT_EQ(debug.lines(), QStringList{"can't find panel of name "});
}

// textPut joins key and value with = and hands the result to the control as one command. The label
// shows the effect, the inner script control records the raw command.
TEST_F(scriptorControlsTest, TextPutSendsKeyEqualsValue)
{
    scriptor* c = running(buttonRecorder);
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    QWidget* panel = scriptorPanelProbe::panel(c, "main");
    auto* title = on<QLabel>(panel, "title");
    EXPECT_EQ(eval(c, "velk:textPut('text', 'MON 1 shows CAM 2', 'main', 'title')"), "false");
    EXPECT_EQ(title->text(), "MON 1 shows CAM 2");
    EXPECT_EQ(eval(c, "velk:textPut('text', '', 'main', 'title')"), "false");
    EXPECT_EQ(title->text(), "");
    // The doubled backslashes leave Lua with the escapes \195\182, which are the bytes c3 b6, the
    // letter ö in UTF-8.
    EXPECT_EQ(eval(c, "velk:textPut('text', 'Kamera \\195\\182', 'main', 'title')"), "false");
    EXPECT_EQ(title->text(), QString::fromUtf8("Kamera \xc3\xb6"));
    eval(c, "velk:textPut('colour', 'red', 'main', 'inner')");
    eval(c, "velk:textPut('note', nil, 'main', 'inner')");
    eval(c, "velk:textPut('a=b', 'c', 'main', 'inner')");
    // The first entry comes from panelShow, whose third argument was empty. A nil value is sent as
    // an empty one, and a key that contains = goes out as it stands.
    EXPECT_EQ(seen(on(panel, "inner")), "instance=|colour=red|note=|a=b=c");
}

TEST_F(scriptorControlsTest, TextGetReadsWhatTheControlAnswers)
{
    scriptor* c = running(buttonRecorder);
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    eval(c, "velk:textPut('text', 'Take 2', 'main', 'take')");
    // Four cases give an empty text for different reasons: the label does not know the query, the
    // answer carries another key, the answer is empty, or there is none. A script cannot tell them
    // apart by the result.
    struct Case
    {
        const char* name;
        const char* call;
        const char* result;
    } cases[] = {
        {"a label answers its text", "velk:textGet('text', 'main', 'title')", "Router"},
        {"a button too", "velk:textGet('text', 'main', 'take')", "Take 2"},
        {"a label ignores other queries", "velk:textGet('colour', 'main', 'title')", ""},
        {"a script control answers", "velk:textGet('tally', 'main', 'inner')", "CAM 1"},
        {"an answer for another key is none", "velk:textGet('other', 'main', 'inner')", ""},
        {"an empty answer", "velk:textGet('blank', 'main', 'inner')", ""},
        {"no answer at all", "velk:textGet('silent', 'main', 'inner')", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eval(c, k.call), k.result) << k.name;
}

TEST_F(scriptorControlsTest, ControlCreateMakesAConfiguredControlThatNotifies)
{
    scriptor* c = running(buttonRecorder);
    c->show();
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    QWidget* panel = scriptorPanelProbe::panel(c, "main");
    // The answer is the name of the new control. The four numbers are x, y, width and height.
    EXPECT_EQ(eval(c, "velk:controlCreate('main', 'src5', 'Button', 10, 150, 90, 30, 'text=VT 1')"), "src5");
    auto* button = on<QAbstractButton>(panel, "src5");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), panel);
    EXPECT_EQ(button->geometry(), QRect(10, 150, 90, 30));
    // Qt does not show a child that is added to a parent already on screen, so controlCreate has
    // to do that itself.
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), "VT 1");
    button->click();
    // The new button is wired to the script like those from the panel file: one click gives a
    // press and a release under panel/control.
    EXPECT_EQ(take(c), "main/src5 button=pressed|main/src5 button=released");
    EXPECT_EQ(eval(c, "velk:textGet('text', 'main', 'src5')"), "VT 1");

    // Unnamed, it is named after its type; it is found like any other control.
    EXPECT_EQ(eval(c, "velk:controlCreate('main', '', 'Label', 0, 0, 50, 20, nil)"), "Label1");
    EXPECT_EQ(eval(c, "velk:controlCreate('main', nil, 'Label', 0, 0, 50, 20, '')"), "Label2");
    EXPECT_EQ(eval(c, "velk:controlHide('main', 'Label2')"), "false");
    // Lua counts from 1 and created controls follow the panel's own four: src5 is fifth, so Label1
    // is sixth.
    EXPECT_EQ(eval(c, "velk:getIDList('main')[6]"), "Label1");

    // An unknown panel and an unknown type are both refused with an empty name, and the failed
    // attempt must leave no widget behind.
    EXPECT_EQ(eval(c, "velk:controlCreate('nowhere', 'x', 'Button', 0, 0, 10, 10, '')"), "");
    EXPECT_EQ(eval(c, "velk:controlCreate('main', 'x', 'Dial', 0, 0, 10, 10, '')"), "");
    EXPECT_EQ(on(panel, "x"), nullptr);
}

TEST_F(scriptorControlsTest, ControlCreateSendsThePathFirstThenEachSettingsLine)
{
    scriptor* c = running(buttonRecorder);
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    // The new script control finds recorder.lua only if "path=" came before "scriptname=".
    EXPECT_EQ(eval(c, "velk:controlCreate('main', 'made', 'scriptor', 0, 0, 40, 20, "
                      "'scriptname=recorder\\n\\ncolour=red\\nmode=on=off')"),
              "made");
    auto* made = on<scriptor>(scriptorPanelProbe::panel(c, "main"), "made");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(scriptorProbe::running(*made));
    // The creator's own path is passed on, although the settings do not mention it.
    EXPECT_EQ(scriptorProbe::path(*made), dir());
    // The blank line between the settings is skipped, and mode=on=off arrives as one command with
    // its second = intact.
    EXPECT_EQ(seen(made), "colour=red|mode=on=off");
}

// The size asked for becomes the minimum size too. Qt does not let a widget shrink below its
// minimum, so setSize has to lower it from 300 x 200 for 200 x 100 to take effect; the position 5,
// 6 stays.
TEST_F(scriptorControlsTest, TheControlPlacesAndSizesItself)
{
    scriptor* c = running(buttonRecorder);
    eval(c, "velk:setGeometry(5, 6, 300, 200)");
    EXPECT_EQ(c->geometry(), QRect(5, 6, 300, 200));
    EXPECT_EQ(c->minimumSize(), QSize(300, 200));
    eval(c, "velk:setSize(200, 100)");
    EXPECT_EQ(c->geometry(), QRect(5, 6, 200, 100));
    EXPECT_EQ(c->minimumSize(), QSize(200, 100));
    EXPECT_TRUE(eval(c, "velk:setSize('wide', 100)").endsWith("(number expected, got string)"));
}

// Where a script asks for more than a widget holds, the control stands at
// the limit, and no edge of its rectangle overflows.
TEST_F(scriptorControlsTest, TheControlPlacesItselfNoFurtherThanAWidgetHolds)
{
    const int most = QWIDGETSIZE_MAX;
    // In the first row 2147483000 + 2000 exceeds the largest int, 2147483647, so the right edge
    // would overflow if x were not limited first. The second row limits position and size
    // together, on the negative side as well. The last one shows that an ordinary place is still
    // reached from there.
    const struct
    {
        const char* call;
        QRect geometry;
    } cases[] = {
        {"velk:setGeometry(2147483000, 0, 2000, 10)", QRect(most, 0, 2000, 10)},
        {"velk:setGeometry(-2147483648, 2147483647, 2147483647, 2147483647)", QRect(-most, most, most, most)},
        {"velk:setGeometry(5, 6, 300, 200)", QRect(5, 6, 300, 200)},
    };
    scriptor* c = running(buttonRecorder);
    for (const auto& row : cases) {
        eval(c, row.call);
        EXPECT_EQ(c->geometry(), row.geometry) << row.call;
    }
}

// Panel and control names and the texts put and got cross as UTF-8 (bytes
// that are not UTF-8 read as Latin-1), and come back to the script so.
TEST_F(scriptorControlsTest, NamesAndTextsCrossAsUtf8)
{
    // Each text becomes a field of a Lua table, written as a literal, so the bytes reach the
    // script without passing through the query string. The row names therefore have to be valid
    // Lua identifiers.
    QByteArray texts = "texts = {}\n";
    for (const velk_textCase& t : velk_textCases)
        texts += "texts." + QByteArray(t.name) + " = " + velk_luaLiteral(t.bytes) + "\n";
    scriptor* c = running(buttonRecorder + texts);
    c->show();
    for (const velk_textCase& t : velk_textCases) {
        SCOPED_TRACE(t.name);
        // texts.N in a call stands for this row's text.
        const auto run = [&](const char* lua) {
            // Replaces all the places in the call, so one text can serve as panel name, control
            // name and value at once.
            return eval(c, QString(QLatin1String(lua)).replace("texts.N", QStringLiteral("texts.") + t.name));
        };
        EXPECT_EQ(run("velk:panelShow(texts.N, 'router.velk_ui', texts.N)"), "true");
        QWidget* panel = scriptorPanelProbe::panel(c, t.text);
        ASSERT_NE(panel, nullptr);
        // The third argument of panelShow reaches the inner script control as its instance, here
        // with the row's text.
        EXPECT_EQ(seen(on(panel, "inner")), "instance=" + t.text);

        EXPECT_EQ(run("velk:textPut('text', texts.N, texts.N, 'title')"), "false");
        EXPECT_EQ(on<QLabel>(panel, "title")->text(), t.text);
        EXPECT_EQ(run("velk:textGet('text', texts.N, 'title')"), t.text);

        EXPECT_EQ(run("velk:controlCreate(texts.N, texts.N, 'Button', 0, 0, 10, 10, 'text=' .. texts.N)"), t.text);
        // The lookup from C++ uses the decoded text, so the object name must hold the same
        // characters that the script sent as bytes.
        auto* made = panel->findChild<QAbstractButton*>(t.text);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->text(), t.text);
        made->click();
        EXPECT_EQ(take(c), t.text + "/" + t.text + " button=pressed|" + t.text + "/" + t.text + " button=released");
        EXPECT_EQ(run("velk:getIDList(texts.N, texts.N)[5]"), t.text);

        velk_debugCapture debug;
        // The added question mark makes a name that no control has, which brings both names into
        // the message.
        run("velk:controlHide(texts.N, texts.N .. '?')");
        EXPECT_TRUE(debug.contains("can't find control of name " + t.text + "? on panel " + t.text));
        // Each row puts up its own panel, so this one is removed before the next begins.
        run("velk:panelDestroy(texts.N)");
        settleDeletions();
    }
}

} // namespace
