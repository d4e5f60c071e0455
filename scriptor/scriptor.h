#pragma once
// The script control: a panel control whose behaviour is a Lua 5.1 script.
// The script sees the control as the global "velk" and calls its functions as
// methods; the control calls the script's global functions back.
//
// The functions a script reaches are the public members below, grouped by
// area; each area's members live in its own file under api/, and
// api/scriptorApi.cpp gives them their Lua names. The control's state is in
// scriptor_p.h.

#include "velk_client_callback.h"
#include "velk_client_runtime.h"
#include "velk_shim_loader.h"

#include "luaRef.h"

#include <QString>
#include <memory>
#include <string>

class decodeCaptionString;
class scriptorPrivate;
struct CB_REVERTIVE;

class scriptor : public velk_client_runtime, public velk_client_callback, public IccClientCallback
{
    Q_OBJECT

public:
    scriptor(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~scriptor() override;

    // Caption commands and queries; a query is answered by rewriting `command`.
    void setCaption(QString& command) override;

    // Always null: the control has nothing to hand to the panel runtime.
    void* callback(const void* data, int size) override;

    // The number in CC_WORKSTATION, 0 when it is not set.
    int workstation();

    // Device communications (api/scriptorComms.cpp); the comms client is `shim`.
    // `flag` registers with the option only when it is the Lua boolean true.
    void doreg(int device, int first, int last, luaRef flag);
    void unreg(int device);
    void RP(int device, int first, int last);
    void IP(int device, int first, int last);
    void GP(int device, int first, int last);
    // Only a Lua string counts as `text` and only a Lua boolean as `flag`.
    void RC(int device, int source, int destination, luaRef text, luaRef flag);
    // The name of entry `index` in name database `database`; empty when the
    // comms client knows none.
    std::string RN(int device, int database, int index);
    int RI(int device, int database, const char* name);
    void RM(int device, int database, int index, const char* text, bool flag);
    // A null `text` (nil in Lua) sends nothing.
    void IW(int device, const char* text, int index, bool flag);
    // The script's boolean goes to the comms client as the GPI (0 or 1) and
    // its number, as non-zero, as the state.
    void GS(int device, bool gpi, int state, bool flag);

    // Timers, debug output, notifications to the host (api/scriptorTimers.cpp).
    void TimerStart(int number, int intervalMs);
    void TimerStop(int number);
    void luaDebug(const char* format, luaRef values);
    void hostNotify(const std::string& text);

    // Comms client callbacks; they arrive on the client's own thread and are
    // handed to this control's thread before the script sees them.
    void cccInfoRevertive(int device, int index, const char* text) override;
    void cccRtrRevertive(int device, int index, int source) override;
    void cccGpiRevertive(int device, int index, bool state) override;
    void cccDatabaseChange(int device, int index, int database) override;

    // Identifies this control for the life of the process.
    quintptr handle() const { return reinterpret_cast<quintptr>(this); }

public slots:
    // The designer edit: the editor dialog, and on OK its values sent back
    // through setCaption; *changed becomes true and *suppressInsertEventFilter
    // false then. Cancel changes nothing and writes neither flag.
    void edit(bool* changed, bool* suppressInsertEventFilter);
    void timeout();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class scriptorPrivate;

    // True when loading failed; lastError says why. The Lua state is kept:
    // an earlier script's globals stay defined.
    bool load();
    // Deletes the script's panels and forgets its callbacks; timers run on.
    void cleanup_lib();
    // Not running, and every callback reference nil.
    void defaultvalues();
    // `slot` refers to the global function `name` afterwards, or is nil.
    void createCallback(luaRef& slot, const char* name);
    // Reloads the script and sends the control's and the script's settings
    // back through setCaption.
    void ForcePanelReload();

    // An empty table when the caption has no "="; the script gets no command word then.
    luaRef DecodeCaptionStringToLuaTable(const decodeCaptionString& caption);
    // What ParentCallback returned; nil when there is none or it failed.
    luaRef CallbackParent(const decodeCaptionString& caption);
    // ParentCallback's answer when it is a Lua string; empty for anything else.
    QString scriptAnswer(const decodeCaptionString& caption);

    void handleCommand(QString& command);
    void recordForTooltip(const QString& command);
    // Gives every script function its Lua name (api/scriptorApi.cpp).
    void registerApi();
    // Appends the script's folder and the facility's script folders to
    // package.path, again on every load.
    void extendPackagePath();
    void deletePanels();

    // Queues a change for this control's thread.
    void handOver(CB_REVERTIVE&& change);
    void drainRevertives();
    void CallRevertiveCallback(const CB_REVERTIVE& change, bool isDatabase);

    const std::unique_ptr<scriptorPrivate> d;
};
