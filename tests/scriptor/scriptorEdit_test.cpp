// The designer edit of the script control: the editor filled from the
// control and its script, and on OK its values sent back as commands.
#include "scriptorFixture.h"
#include "velk_modalDriver.h"
#include "velk_script_loader_editBaseImpl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Notes every command the control receives, with its name at that moment.
class recordingScriptor : public scriptor
{
public:
    using scriptor::scriptor;
    // The command is noted before the base class acts on it, so the name after the @ is the one
    // the control had when the command came in. That is how the tests see when a rename happens
    // between commands.
    void setCaption(QString& command) override
    {
        received.append(command + QStringLiteral(" @") + objectName());
        scriptor::setCaption(command);
    }
    QStringList received;
};

// A script that keeps two settings of its own and writes down what it is told.
const QByteArray settingsScript = R"(
told = told or {}
destination = destination or "2"
function ParentCallback(cmd)
    if cmd.command == "return" and cmd.value == "all" then
        return "destination=" .. destination .. "\nmode=auto=x\n\nlabel\n"
    end
    if cmd.command then table.insert(told, cmd.command .. "=" .. cmd.value) end
    if cmd.command == "destination" then destination = cmd.value end
end
function Main() end
)";

class scriptorEditTest : public scriptorTest
{
protected:
    // The fixture owns the control; the returned pointer is only borrowed and dies with `owned`.
    // The list is cleared at the end so that it holds just what a test itself causes.
    recordingScriptor* control(const QByteArray& script)
    {
        write(QStringLiteral("s.lua"), script);
        auto* c = new recordingScriptor(nullptr, "logic");
        owned.reset(c);
        send(c, QStringLiteral("path=") + dir());
        send(c, QStringLiteral("scriptname=s"));
        send(c, QStringLiteral("instance=RTR_A"));
        send(c, QStringLiteral("group=g"));
        c->received.clear();
        return c;
    }
    // The control is destroyed before the base fixture cleans up what the control was using.
    void TearDown() override
    {
        owned.reset();
        scriptorTest::TearDown();
    }
    std::unique_ptr<recordingScriptor> owned;
};

// Looks a widget up by its object name and gives null when there is none of that name and type.
// The callers use the result unchecked, so the names here must match those in the dialog.
template <class Widget>
Widget* field(QWidget* dialog, const char* name)
{
    return dialog->findChild<Widget*>(QLatin1String(name));
}

QString cell(QTableWidget* table, int row, int column)
{
    return table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("<none>");
}

TEST_F(scriptorEditTest, fillsTheEditorFromTheControlAndItsScript)
{
    recordingScriptor* c = control(settingsScript);
    send(c, "scaleWithCanvas=true");
    // The actions are set up before edit() is called, because edit() returns only after the editor
    // has closed. Each such function therefore has to end by closing it, here with Cancel.
    velk_whenShown("velk_script_loader_editBaseImpl", [](QWidget* editor) {
        EXPECT_EQ(editor->parentWidget()->objectName(), "logic");
        EXPECT_EQ(field<QLineEdit>(editor, "scriptPath")->text(), "s");
        EXPECT_EQ(field<QLineEdit>(editor, "instance")->text(), "RTR_A");
        EXPECT_EQ(field<QLineEdit>(editor, "group")->text(), "g");
        EXPECT_EQ(field<QLineEdit>(editor, "id")->text(), "logic");
        EXPECT_TRUE(field<QCheckBox>(editor, "checkBox_scale")->isChecked());
        EXPECT_TRUE(field<QCheckBox>(editor, "checkBox_scaleFont")->isEnabled());
        EXPECT_FALSE(field<QCheckBox>(editor, "checkBox_scaleFont")->isChecked());
        auto* table = field<QTableWidget>(editor, "table1");
        // The script answers with four lines, one of them blank. The blank one makes no row, and
        // "label", having no =, becomes a name with an empty value.
        ASSERT_EQ(table->rowCount(), 3);
        EXPECT_EQ(cell(table, 0, 0), "destination");
        EXPECT_EQ(cell(table, 0, 1), "2");
        EXPECT_EQ(cell(table, 1, 0), "mode");
        EXPECT_EQ(cell(table, 1, 1), "auto=x") << "the name ends at the first =, the value holds the rest";
        EXPECT_EQ(cell(table, 2, 0), "label");
        EXPECT_EQ(cell(table, 2, 1), "");
        for (int row = 0; row < table->rowCount(); ++row) {
            EXPECT_FALSE(table->item(row, 0)->flags() & Qt::ItemIsEditable);
            EXPECT_TRUE(table->item(row, 1)->flags() & Qt::ItemIsEditable);
        }
        velk_keepScreenshot(editor, "scriptorEdit");
        field<QPushButton>(editor, "buttonCancel")->click();
    });
    velk_debugCapture debug;
    bool changed = false, suppress = true;
    c->edit(&changed, &suppress);
    QStringList trace;
    for (const QString& line : debug.lines()) {
        if (line.startsWith("scriptor::edit"))
            trace.append(line);
    }
    // The loop step appears once for each of the three parameters. Step 8 is missing because it
    // belongs to OK, and this editor was cancelled.
    EXPECT_EQ(trace, (QStringList{"scriptor::edit", "scriptor::edit ParentCallback return all",
                                  "scriptor::edit ParentCallback 1", "scriptor::edit ParentCallback 2",
                                  "scriptor::edit ParentCallback 3", "scriptor::edit ParentCallback 4",
                                  "scriptor::edit ParentCallback 5", "scriptor::edit ParentCallback 6 Loop",
                                  "scriptor::edit ParentCallback 6 Loop", "scriptor::edit ParentCallback 6 Loop",
                                  "scriptor::edit ParentCallback 7"}));
}

// The fields are filled in a different order from the one in which the commands must go out, so
// the order comes from the control and not from the user's edits.
TEST_F(scriptorEditTest, okSendsTheSettingsThenTheNameThenTheScriptsParametersInOrder)
{
    recordingScriptor* c = control(settingsScript);
    velk_whenShown("velk_script_loader_editBaseImpl", [](QWidget* editor) {
        field<QLineEdit>(editor, "id")->setText("logic2");
        field<QLineEdit>(editor, "group")->setText("studio");
        field<QLineEdit>(editor, "instance")->setText("RTR_B");
        field<QCheckBox>(editor, "checkBox_scale")->click();
        field<QCheckBox>(editor, "checkBox_scaleFont")->click();
        field<QTableWidget>(editor, "table1")->item(0, 1)->setText("3");
        field<QPushButton>(editor, "buttonOk")->click();
    });
    velk_debugCapture debug;
    // Both flags start at the opposite of what OK has to set, so a flag left unwritten would show.
    bool changed = false, suppress = true;
    c->edit(&changed, &suppress);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(suppress);
    EXPECT_TRUE(debug.contains("scriptor::edit ParentCallback 8"));
    // The first five commands still reach "logic" and the parameters reach "logic2": the rename
    // lies between them. Parameters are sent even if unchanged, and an empty value goes out as
    // "label=".
    EXPECT_EQ(c->received, (QStringList{"scaleWithCanvas=true @logic", "scaleFontWithCanvas=true @logic",
                                        "scriptname=s @logic", "instance=RTR_B @logic", "group=studio @logic",
                                        "destination=3 @logic2", "mode=auto=x @logic2", "label= @logic2"}));
    EXPECT_EQ(c->objectName(), "logic2");
    EXPECT_TRUE(scriptorProbe::running(*c)) << "the script was loaded again";
    // The control's own settings come first, then the script's answer as it stands, blank line
    // included. Only destination has changed, since the script stores no other parameter it is
    // sent.
    EXPECT_EQ(send(c, "return=all"), "scaleWithCanvas=true\nscaleFontWithCanvas=true\nscriptname=s\ninstance=RTR_B\n"
                                     "group=studio\ndestination=3\nmode=auto=x\n\nlabel\n");
}

// Switching off stretch leaves the tick on stretch font as it was, but the command sent for it is
// false. What is sent thus depends on both boxes, not on the second one alone.
TEST_F(scriptorEditTest, stretchFontIsSentOffWhileStretchIsOff)
{
    recordingScriptor* c = control("function Main() end");
    send(c, "scaleWithCanvas=true");
    send(c, "scaleFontWithCanvas=true");
    c->received.clear();
    velk_whenShown("velk_script_loader_editBaseImpl", [](QWidget* editor) {
        EXPECT_TRUE(field<QCheckBox>(editor, "checkBox_scaleFont")->isChecked());
        field<QCheckBox>(editor, "checkBox_scale")->click();
        EXPECT_TRUE(field<QCheckBox>(editor, "checkBox_scaleFont")->isChecked());
        field<QPushButton>(editor, "buttonOk")->click();
    });
    bool changed = false, suppress = true;
    c->edit(&changed, &suppress);
    EXPECT_EQ(c->received.mid(0, 2), (QStringList{"scaleWithCanvas=false @logic", "scaleFontWithCanvas=false @logic"}));
    // The five are the two stretch settings, scriptname, instance and group.
    EXPECT_EQ(c->received.size(), 5) << "a script without ParentCallback has no parameters";
}

// Fields and a parameter are edited first, so that Cancel has something to throw away. The flags
// keep their starting values, and the answer to "all" is the same before and after.
TEST_F(scriptorEditTest, cancelChangesNothingAndWritesNeitherFlag)
{
    recordingScriptor* c = control(settingsScript);
    const QString before = send(c, "return=all");
    // Cleared after the query, so that the list shows only what edit() sends.
    c->received.clear();
    velk_whenShown("velk_script_loader_editBaseImpl", [](QWidget* editor) {
        field<QLineEdit>(editor, "id")->setText("other");
        field<QLineEdit>(editor, "group")->setText("other");
        field<QTableWidget>(editor, "table1")->item(0, 1)->setText("9");
        field<QPushButton>(editor, "buttonCancel")->click();
    });
    velk_debugCapture debug;
    bool changed = false, suppress = true;
    c->edit(&changed, &suppress);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(suppress);
    EXPECT_TRUE(c->received.isEmpty());
    EXPECT_FALSE(debug.contains("scriptor::edit ParentCallback 8"));
    EXPECT_EQ(c->objectName(), "logic");
    EXPECT_EQ(send(c, "return=all"), before);
}

// Lua would readily turn 5 into text, but only a real string is taken as a parameter list. The
// trace goes from step 2 to step 7 and leaves out the steps that read the lines.
TEST_F(scriptorEditTest, anAnswerThatIsNoStringGivesNoParameters)
{
    recordingScriptor* c = control("function ParentCallback(cmd) return 5 end function Main() end");
    velk_whenShown("velk_script_loader_editBaseImpl", [](QWidget* editor) {
        EXPECT_EQ(field<QTableWidget>(editor, "table1")->rowCount(), 0);
        field<QPushButton>(editor, "buttonCancel")->click();
    });
    velk_debugCapture debug;
    // Both flags may be null; edit() must work for a caller that wants neither.
    c->edit(nullptr, nullptr);
    EXPECT_TRUE(debug.contains("scriptor::edit ParentCallback 2"));
    EXPECT_FALSE(debug.contains("scriptor::edit ParentCallback 3"));
    EXPECT_TRUE(debug.contains("scriptor::edit ParentCallback 7"));
}

TEST_F(scriptorEditTest, parametersCrossAsUtf8)
{
    // In the raw string the backslashes reach Lua, which reads \195\169 as decimal byte values.
    // These are the bytes C3 A9, the UTF-8 form of é, so the script holds bytes while the editor
    // shows one character.
    recordingScriptor* c = control(R"(
label = label or "Caf\195\169"
function ParentCallback(cmd)
    if cmd.command == "return" and cmd.value == "all" then return "label=" .. label .. "\n" end
    if cmd.command == "label" then label = cmd.value end
end
function Main() end
)");
    velk_whenShown("velk_script_loader_editBaseImpl", [](QWidget* editor) {
        auto* table = field<QTableWidget>(editor, "table1");
        EXPECT_EQ(cell(table, 0, 1), QString::fromUtf8("Caf\xc3\xa9"));
        table->item(0, 1)->setText(QString::fromUtf8("Gr\xc3\xbcn"));
        field<QPushButton>(editor, "buttonOk")->click();
    });
    c->edit(nullptr, nullptr);
    // The new text has gone to the script and back unharmed. The stretch settings are off in this
    // test and do not appear in the answer.
    EXPECT_EQ(send(c, "return=all"), QString::fromUtf8("scriptname=s\ninstance=RTR_A\ngroup=g\nlabel=Gr\xc3\xbcn\n"));
}

TEST_F(scriptorEditTest, aControlThatGoesWhileItsEditorIsOpenTakesTheEditorWithIt)
{
    recordingScriptor* c = control(settingsScript);
    // The control is destroyed from within its own edit() call, so edit() must not touch its
    // members once the editor has gone. After this, `c` points to nothing valid, and the test
    // looks only at its local flag.
    velk_whenShown("velk_script_loader_editBaseImpl", [this](QWidget*) { owned.reset(); });
    bool changed = false;
    c->edit(&changed, nullptr);
    EXPECT_FALSE(changed);
}

} // namespace
