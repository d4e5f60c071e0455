#pragma once
// The state of a script control, kept out of scriptor.h so that the Lua
// headers and the hand-over queue reach only the control's own sources (and
// its tests). Not part of the plug-in's interface.

#include "scriptor.h"

#include "CB_REVERTIVE.h"
#include "callbackPacing.h"
#include "errorFold.h"
#include "luaInterpreter.h"
#include "luaRef.h"
#include "luaStack.h"
#include "revertiveQueue.h"
#include "velk_text.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>

class QTimer;

class scriptorPrivate
{
public:
    explicit scriptorPrivate(scriptor* control);

    static scriptorPrivate* get(scriptor* control) { return control->d.get(); }
    static const scriptorPrivate* get(const scriptor* control) { return control->d.get(); }

    // Every call from the control into its script goes through here (and
    // through lua.call()). Calls `function` with `arguments` and leaves the
    // stack as it was; false with the Lua message in `error` when the call
    // raised an error. `result`, if given, receives the first result (nil
    // after an error). Calls may nest: a callback can make the control call
    // the script again, within the outer call's time budget. Pushing the
    // arguments and the call run inside lua.recover(), so that a Lua error
    // outside the script's own call is an error of this call too.
    template <class... Arguments>
    bool call(const luaRef& function, luaRef* result, QString* error, const Arguments&... arguments);

    // Calls one of the script's callbacks: a Lua error is written as
    // "scriptor <what> ERROR:<message>" (a flood of one line folded, see
    // errorFold.h) and gives nil. Returns the first result. Nothing is
    // called while the control is suspended (callbackPacing.h); a rest is
    // for the caller to keep.
    template <class... Arguments>
    luaRef callBack(const char* what, const luaRef& function, const Arguments&... arguments);

    // Builds a callback's arguments with `build`, Lua API use outside a call
    // (see luaInterpreter::recover: `build` keeps its Lua work free of C++
    // objects of its own). False, with "scriptor <what> ERROR:<message>"
    // written, when Lua failed there (a script's __gc metamethod, say).
    template <class Build>
    bool buildArguments(const char* what, Build&& build)
    {
        std::string failure;
        if (lua.recover(std::forward<Build>(build), &failure))
            return true;
        writeCallbackError(what, velk_fromBytes(failure));
        return false;
    }

    // Writes "scriptor <what> ERROR:<error>", folded when one line floods.
    void writeCallbackError(const char* what, const QString& error);

    // Whether a callback may run now (callbackPacing.h).
    bool mayCallBack() const { return pacing.mayCall(callbackPacing::clock::now()); }
    // After an outermost callback: a stop at the time limit rests or
    // suspends the control, any other end clears the count.
    void paceAfterCallBack(bool ended);

    // The one Lua state of the control, declared first so that it is closed
    // after every reference into it is gone. Its time and memory limits are
    // the facility's (scriptGuards.h).
    luaInterpreter lua;
    lua_State* const luaState;

    velk_dll_client_shim* shim = nullptr; // process-wide, never freed here
    QMap<QString, QString> params;        // commands seen, for the debug tooltip

    // The script's global functions; nil when the script defines none.
    luaRef revertiveCallback;
    luaRef buttonCallback;
    luaRef databaseCallback;
    luaRef parentCallback;
    luaRef timerCallback;
    luaRef mainFunction;

    QString path;       // base folder of relative script names
    QString scriptDir;  // absolute folder of the script last found
    QString scriptName; // with forward slashes
    QString instance;
    QString group;
    bool scaleWithCanvas = false;
    bool scaleFontWithCanvas = false;
    double scaleX = 1.0;
    double scaleY = 1.0;

    // Panels by name. A plain panel is the registry's: it goes on a reload,
    // with the control, or by panelDestroy. A popup's panel is listed here
    // too but belongs to its popup, which takes it along when it goes.
    QHash<QString, QWidget*> panels;
    // Popups (velk_popup) by name: children of the control that delete
    // themselves. Held as widgets: a popup reports its end while it is one
    // no longer.
    QHash<QString, QPointer<QWidget>> popups;
    int notifying = 0; // depth of notifications being delivered to ButtonCallback
    QMap<int, QTimer*> timers;       // owned, also children of the control
    QString lastError;               // painted while no script runs
    bool scriptRunning = false;

    // Changes from the comms client's thread, drained on the control's
    // thread; the queue has its own lock, everything else here is the
    // control's thread's alone.
    revertiveQueue revertives;
    std::vector<CB_REVERTIVE> takenRevertives;  // the drain's, reused
    bool draining = false;

    errorFold errors; // the script's error lines, folded when they flood

    scriptor* const control;
    callbackPacing pacing;
    // Changes taken from the queue that wait for the end of a rest, from
    // heldFrom on in takenRevertives.
    std::size_t heldFrom = 0;
    bool heldDrainDue = false; // a drain is due at the end of the rest

private:
    bool finishCall(int nargs, luaRef* result, QString* error);
    void failCall(const std::string& message, luaRef* result, QString* error);
};

template <class... Arguments>
bool scriptorPrivate::call(const luaRef& function, luaRef* result, QString* error, const Arguments&... arguments)
{
    bool called = false;
    std::string failure;
    const bool recovered = lua.recover(
        [&] {
            function.push(luaState);
            (luaStackOf<Arguments>::push(luaState, arguments), ...);
            called = finishCall(int(sizeof...(Arguments)), result, error);
        },
        &failure);
    if (!recovered)
        failCall(failure, result, error);
    return recovered && called;
}

template <class... Arguments>
luaRef scriptorPrivate::callBack(const char* what, const luaRef& function, const Arguments&... arguments)
{
    luaRef result(luaState);
    if (pacing.suspended())
        return result;
    QString error;
    const bool ended = call(function, &result, &error, arguments...);
    if (!ended)
        writeCallbackError(what, error);
    paceAfterCallBack(ended);
    return result;
}
