#pragma once
// The script control: a panel control whose behaviour is a Lua 5.1 script.
// The script sees the control as the global "velk" and calls its functions as
// methods; the control calls the script's global functions back.

#include "velk_client_callback.h"
#include "velk_client_runtime.h"
#include "velk_shim_loader.h"

#include "CB_REVERTIVE.h"
#include "luaRef.h"
#include "revertiveQueue.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <memory>
#include <string>

class QTimer;
class decodeCaptionString;
class velk_popup;

class scriptor : public velk_client_runtime, public velk_client_callback, public IccClientCallback
{
    Q_OBJECT
    friend class scriptorProbe;

public:
    scriptor(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~scriptor() override;

    // Caption commands and queries; a query is answered by rewriting `command`.
    void setCaption(QString& command) override;

    void* callback(const void* data, int size) override;

    // The number in CC_WORKSTATION, 0 when it is not set.
    int workstation();

    // Device communications (the comms client is `shim`).
    void doreg(int device, int first, int last, luaRef flag);
    void unreg(int device);
    void RP(int device, int first, int last);
    void IP(int device, int first, int last);
    void GP(int device, int first, int last);
    void RC(int device, int a, int b, luaRef text, luaRef flag);
    std::string RN(int device, int database, int index);
    int RI(int device, int database, const char* name);
    void RM(int device, int database, int index, const char* text, bool flag);
    void IW(int device, const char* text, int index, bool flag);
    void GS(int device, bool flagA, int number, bool flagB);

    // Timers, debug output, notifications to the host.
    void TimerStart(int number, int intervalMs);
    void TimerStop(int number);
    void luaDebug(const char* format, luaRef values);
    void hostNotify(const std::string& text);

    // Comms client callbacks; they arrive on the client's own thread.
    void cccInfoRevertive(int device, int index, const char* text) override;
    void cccRtrRevertive(int device, int index, int source) override;
    void cccGpiRevertive(int device, int index, bool state) override;
    void cccDatabaseChange(int device, int index, int database) override;

    // Identifies this control for the life of the process.
    quintptr handle() const { return reinterpret_cast<quintptr>(this); }

public slots:
    void timeout();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool load();
    void cleanup_lib();
    void defaultvalues();
    void createCallback(std::unique_ptr<luaRef>& slot, const char* name);
    void ForcePanelReload();

    luaRef DecodeCaptionStringToLuaTable(const decodeCaptionString& caption);
    luaRef CallbackParent(const decodeCaptionString& caption);
    QString scriptAnswer(const decodeCaptionString& caption);

    void handleCommand(QString& command);
    void recordForTooltip(const QString& command);
    void registerApi();
    void extendPackagePath();
    void deletePanels();

    // Queues a change for this control's thread.
    void handOver(CB_REVERTIVE&& change);
    void drainRevertives();
    void CallRevertiveCallback(const CB_REVERTIVE& change, bool isDatabase);

    velk_dll_client_shim* shim;
    QMap<QString, QString> params;
    std::unique_ptr<luaRef> revertiveCallback;
    std::unique_ptr<luaRef> buttonCallback;
    std::unique_ptr<luaRef> databaseCallback;
    std::unique_ptr<luaRef> parentCallback;
    std::unique_ptr<luaRef> timerCallback;
    std::unique_ptr<luaRef> mainFunction;
    QHash<QString, velk_popup*> popups;
    QString path;
    QString scriptDir;
    QString scriptName;
    QString instance;
    QString group;
    bool scaleWithCanvas = false;
    bool scaleFontWithCanvas = false;
    double scaleX = 1.0;
    double scaleY = 1.0;
    lua_State* luaState = nullptr;
    QHash<QString, QWidget*> panels;
    QMap<int, QTimer*> timers;
    QString lastError;
    bool scriptRunning = false;
    revertiveQueue revertives;
    bool draining = false;
};
