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
#include <optional>
#include <string>
#include <vector>

class decodeCaptionString;
class scriptorPrivate;
struct CB_REVERTIVE;

class scriptor : public velk_client_runtime, public velk_client_callback, public IccClientCallback
{
    Q_OBJECT
    // The settings as a form designer keeps them, one command a line:
    // "return=all" when read; when written, the lines sent in order (the
    // control's own flags and group start from their defaults).
    Q_PROPERTY(QString settings READ settings WRITE setSettings DESIGNABLE true)

public:
    scriptor(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~scriptor() override;

    // The settings property: the "return=all" reply, and its lines sent as commands.
    QString settings() const;
    void setSettings(const QString& lines);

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
    // Every byte of the text is written; a NUL as the two characters "\0".
    void luaDebug(const std::optional<std::string>& format, luaRef values);
    void hostNotify(const std::string& text);
    // The time budget of one call into the script, in ms. A number sets it,
    // clamped to 1 .. the facility's maximum, for the call that is running
    // (counted from its start) and the later ones, until the next load; nil
    // only reads it. Returns the budget in force.
    int scriptTimeLimit(luaRef ms);

    // Panels and popups (api/scriptorPanels.cpp). Panels are registered under
    // names the script chooses; a `file` is taken from the script's folder.
    // Mind the sense: true means failure (for panelRemove: no panel was
    // left behind, hidden, to be shown again).
    bool PanelShow(const char* name, const char* file, luaRef target); // always true
    bool PI(const char* name, const char* file, const char* target);   // always true
    bool PT(const char* name, const char* target); // true: no panel of that name
    // `size` is nil or a table with "width" and "height"; true: nothing to show.
    bool PP(const char* name, const char* file, luaRef size);
    bool PR(const char* name); // false: a panel was hidden; true: a popup went, or nothing is called so
    bool PD(const char* name); // true: nothing is called so
    // Builds (or, with `show`, shows again) the panel `name`; true on failure.
    bool PS(const QString& name, const QString& file, bool show);
    // The registry name of the panel that holds `widget`; empty for none.
    QString findpanel(QWidget* widget);

    // Controls on the panels, text and the control's own geometry
    // (api/scriptorControls.cpp). A control is a direct child of a registered
    // panel, named by its object name. The results are false whether or not
    // the control was found.
    bool CE(const char* panel, const char* control);
    bool CD(const char* panel, const char* control);
    bool CS(const char* panel, const char* control);
    bool CH(const char* panel, const char* control);
    bool CM(const char* panel, const char* control, int x, int y);
    luaRef CP(const char* panel, const char* control); // {x=, y=}, 0 and 0 when not found
    // Creates a control of `type` and returns its object name; empty when it was not created.
    std::string CC(const char* panel, const char* name, const char* type, int x, int y, int width, int height,
                   const char* settings);
    bool TP(const char* key, const char* value, const char* panel, const char* control);
    // The value the control answers for `key`; empty when it does not answer.
    std::string TG(const char* key, const char* panel, const char* control);
    void SetGeometry(int x, int y, int width, int height);
    void SetSize(int width, int height);
    bool ControlState(const char* panel, const char* control, bool enable);
    // A direct child named `control` of the script's panel `panel`; the empty
    // name, when no panel of the script has it, stands for the panel this
    // control lies on, so that a script reaches its host panel's controls.
    QWidget* findWidget(const QString& panel, const QString& control);

    // Settings, users, devices and navigation (api/scriptorSettings.cpp).
    // Nothing here fails: what is not there reads as empty, 0, false or {}.
    luaRef getIDList(const char* panel, luaRef prefix); // position -> control name; gaps where the prefix does not match
    luaRef getDev(const char* instance);
    luaRef getDevSlot(const char* instance, const char* parameter);
    void NA(const char* instance); // "PA <instance>" to the navigation device
    void NX(const char* instance); // "PX <instance>"
    bool navigateCanAdjust(const char* instance);
    bool navigateCanExecute(const char* target);
    std::string getWorkstationSetting(const char* id);
    luaRef getWorkstationSettings();
    int getRouterSize(int device, int database);
    std::string getObjectSetting(const char* object, const char* id);
    std::string getUser();
    std::string getUserLevel();
    int getUserLevelInt();

    // Comms client callbacks; they arrive on the client's own thread and are
    // handed to this control's thread before the script sees them.
    void cccInfoRevertive(int device, int index, const char* text) override;
    void cccRtrRevertive(int device, int index, int source) override;
    void cccGpiRevertive(int device, int index, bool state) override;
    void cccDatabaseChange(int device, int index, int database) override;

    // Identifies this control for the life of the process.
    quintptr handle() const { return reinterpret_cast<quintptr>(this); }

public slots:
    // A registered panel is gone: its entry goes too.
    void destroyed();
    // The designer edit: the editor dialog, and on OK its values sent back
    // through setCaption; *changed becomes true and *suppressInsertEventFilter
    // false then. Cancel changes nothing and writes neither flag.
    void edit(bool* changed, bool* suppressInsertEventFilter);
    // A control on a registered panel notified: ButtonCallback hears it.
    void notify_in(QString& text);
    void timeout();
    // A popup starts to hide: it goes on the next pass of the event loop.
    // One the operator closed tells the script (popupClosed).
    void aboutToHidePopup();
    void destroyedPopup();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A drain of the changes the comms thread handed over.
    void customEvent(QEvent* event) override;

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
    // Every registered panel and popup goes; while a notification is being
    // delivered, on the next pass of the event loop.
    void deletePanels();
    // Hands notifications of `widget` to notify_in.
    void listenTo(QObject* widget);
    // ButtonCallback of a popup the operator closed: "popup=closed", the
    // popup's name as its panel, an empty id.
    void popupClosed(const QString& name);
    // Takes `name` out of the registry without deleting its panel.
    QWidget* forget(const QString& name);

    // Queues a change for this control's thread.
    void handOver(CB_REVERTIVE&& change);
    void drainRevertives();
    void postDrain();
    // Delivers changes[from...]; returns where it ended: changes.size(), or
    // the first change left for after a rest that a stop began.
    std::size_t CallRevertiveCallbacks(const std::vector<CB_REVERTIVE>& changes, std::size_t from = 0);
    // The drain again once the control's rest is over.
    void drainAfterRest();

    const std::unique_ptr<scriptorPrivate> d;
};
