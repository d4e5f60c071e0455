#pragma once
// Script controls with panels: panel files in the scratch folder, a script
// that writes down what ButtonCallback hears, and script controls on those
// panels that write down the commands they are sent.

#include "scriptorDevice.h"
#include "velk_plugin_loader.h"
#include "velk_popup.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>

// deviceRecorder, and ButtonCallback writes "panel/id command=value" into
// `got` ("-" for a field the table lacks).
inline const QByteArray buttonRecorder = deviceRecorder
    + "local function field(v) if v == nil then return '-' end return tostring(v) end\n"
      "function ButtonCallback(t)\n"
      "  got[#got + 1] = field(t.panel) .. '/' .. field(t.id) .. ' ' .. field(t.command) .. '=' .. field(t.value)\n"
      "end\n";

// recorder.lua, for script controls on panels: every command its
// ParentCallback sees is kept; "return=seen" lists them, "|"-joined, and
// other queries are answered from `answers`. "say=TEXT" makes it notify TEXT.
inline const QByteArray commandRecorder =
    "seen = {}\n"
    "answers = { tally = 'tally=CAM 1', other = 'colour=red', blank = '' }\n"
    "function ParentCallback(c)\n"
    "  if c.command == 'say' then velk:hostNotify(c.value) return end\n"
    "  if c.command == 'return' then\n"
    "    if c.value == 'seen' then return table.concat(seen, '|') end\n"
    "    return answers[c.value]\n"
    "  end\n"
    "  seen[#seen + 1] = tostring(c.command) .. '=' .. tostring(c.value)\n"
    "end\n";

// What the registry holds, as the tests need to see it.
class scriptorPanelProbe
{
public:
    static QWidget* panel(scriptor* c, const QString& name) { return scriptorPrivate::get(c)->panels.value(name); }
    static int panelCount(scriptor* c) { return int(scriptorPrivate::get(c)->panels.size()); }
    static velk_popup* popup(scriptor* c, const QString& name)
    {
        return qobject_cast<velk_popup*>(scriptorPrivate::get(c)->popups.value(name));
    }
    static int popupCount(scriptor* c) { return int(scriptorPrivate::get(c)->popups.size()); }
};

class scriptorPanelTest : public scriptorDeviceTest
{
protected:
    void SetUp() override
    {
        scriptorDeviceTest::SetUp();
        velk_plugin_loader::loadFolder(qEnvironmentVariable("VELK_PLUGIN_PATH"));
        write(QStringLiteral("recorder.lua"), commandRecorder);
        // A panel with a label, two buttons and a script control that keeps its commands.
        writePanel(QStringLiteral("router.velk_ui"), 300, 200,
                   control("Label", "title", 10, 5, 200, 20, {"text=Router"})
                       + control("Button", "take", 10, 40, 80, 30, {"text=Take"})
                       + control("Button", "cancel", 100, 40, 80, 30, {"text=Cancel"})
                       + control("scriptor", "inner", 10, 80, 100, 30,
                                 {"path=" + dir().toUtf8(), "scriptname=recorder"}));
        writePanel(QStringLiteral("confirm.velk_ui"), 160, 60, control("Button", "ok", 10, 10, 60, 30, {"text=OK"}));
    }

    static QByteArray control(const char* type, const char* name, int x, int y, int width, int height,
                              const QList<QByteArray>& commands)
    {
        QByteArray xml = QByteArray("  <control type=\"") + type + "\" name=\"" + name + "\" x=\"" + QByteArray::number(x)
            + "\" y=\"" + QByteArray::number(y) + "\" width=\"" + QByteArray::number(width) + "\" height=\""
            + QByteArray::number(height) + "\">";
        for (const QByteArray& command : commands)
            xml += "<command>" + command + "</command>";
        return xml + "</control>\n";
    }
    QString writePanel(const QString& file, int width, int height, const QByteArray& controls)
    {
        return write(file, "<panel width=\"" + QByteArray::number(width) + "\" height=\"" + QByteArray::number(height)
                               + "\">\n" + controls + "</panel>\n");
    }

    // The deletions the control scheduled, done.
    static void settleDeletions()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T = QWidget>
    static T* on(QWidget* panel, const char* name)
    {
        return panel ? panel->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    static QString seen(QWidget* inner) { return ask(inner, "return=seen"); }
    static QString ask(QWidget* control, const char* query)
    {
        QString text = QLatin1String(query);
        velk_sendCaption(control, text);
        return text;
    }
};
