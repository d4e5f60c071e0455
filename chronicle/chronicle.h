#pragma once
// The log control: the facility's log in a list, one line per log entry,
// loaded from the log database and kept current by the log drivers' reports.
// The host configures it with caption commands and reads it back with
// "return=" queries; it steers other controls of its panel (its slaves) when
// the operator selects an entry.
//
// Order. The list is always in ascending order of its first column's sort
// text (the date and time, when that column is shown first). The toolkit's
// own sorting is off: entries are placed at their position as they arrive,
// so that a live report costs a binary search, not a sort of the list.
//
// Threads. Everything runs on the GUI thread except cccInfoRevertive (the
// comms client's thread; it only queues the report) and databaseMessage (the
// connection worker's or the query thread's; it only posts an event). The
// queue worker hands reports back as LogDrawEvents through the instance
// registry, so nothing reaches a control that has gone.

#include "IDatabaseMessage.h"
#include "dbConnectionCycle.h"
#include "logReportBatch.h"
#include "velk_captionTarget.h"
#include "velk_queued_revertive.h"
#include "velk_shim_loader.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QTreeWidget>
#include <memory>
#include <string>

class QTimer;
class chronicle_getData;
class dbConnection;
class logFilter;
class logFollow;
class logLbi;
class logLbiColour;
class logPrintAfterLoad;
class logPrinter;
class logQueue;

class chronicle : public QTreeWidget, public velk_captionTarget, public IccClientCallback, public IDatabaseMessage
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)
    // The settings as a form designer keeps them, one command a line:
    // "return=all" when read; when written, a reset and the lines sent in order.
    Q_PROPERTY(QString settings READ settings WRITE setSettings DESIGNABLE true)
    friend class chronicleProbe;

public:
    enum ScrollMode { ScrollAuto = 0, ScrollNever = 1, ScrollAlways = 2 };

    // The settings property: the "return=all" reply, and a reset (with the
    // settings a reset keeps emptied) and its lines sent as commands.
    QString settings() const;
    void setSettings(const QString& lines);

    chronicle(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~chronicle() override;

    // Caption commands and queries; a query is answered by rewriting `command`.
    void setCaption(QString& command) override;

    // Comms client thread: queues one log driver report.
    void cccInfoRevertive(int device, int index, const char* text) override;
    // Any thread: shows the text as a Database entry, through a MessageEvent.
    void databaseMessage(const QString& text) override;

    // "PrintAll" and "Print=<range>": straight to the default printer, or to
    // the PDF file that "PrintPdf" or the host names (logPrinter.h); while
    // the list loads, once it has loaded (logPrintAfterLoad.h).
    void printAll();
    void printRange(const QString& range);

signals:
    void notify(QString& text);

public slots:
    void dummy();
    void getLogData();
    // The current entry changed. (Hides the view's protected selectionChanged
    // overload, which the view still calls itself.)
    void selectionChanged(QTreeWidgetItem* lvi);
    void applyChanges();
    void StartScroll();
    void updateData();
    // An entry, or the space outside the entries, was pressed. (A slot of
    // this name; the tree widget's itemClicked signal stays as it is.)
    void itemClicked(QTreeWidgetItem* item);
    // The designer's edit: every setting in the edit dialog; on OK the
    // control is reset and takes the dialog's values as commands. `filter`
    // is left as it is.
    void edit(bool* changed, bool* filter);
    void ReloadLog();

protected:
    void customEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The list's pressed signal comes only for entries; a press anywhere
    // pauses following.
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct flagSetting;
    struct widthSetting;
    static const flagSetting flagSettings[];
    static const widthSetting widthSettings[];
    // Process-wide: whether the list shows its filter as its tooltip.
    static bool showTooltip;

    // Worker thread: hands a batch of reports to its control, if that still exists.
    static void queueCallback(logReportBatch batch, bool last, int ownerId);
    // One report, as a batch of its own.
    void processRevertive(int device, int index, const std::string& value, bool last);
    // A batch in report order: each report is checked and shown in turn; the
    // newest shown is selected and scrolled to once. `wentPast` reports went
    // before it unshown.
    void processReports(const logReportBatch::reportList& reports, int wentPast, bool last);
    // One report of a batch; `today` is the batch's day.
    void applyReport(const std::string& value, QDate today);
    // Counts reports that went past unshown in the status entry that says so.
    void noteWentPast(int count);

    void resetSettings();
    void rebuildColumns();
    void handleCommand(QString& command);
    QString answerQuery(const QString& key) const;
    QString allSettings() const;
    void setMaxShow(int count);

    // Entries. Every entry this control deletes goes through deleteEntry, so
    // that no set below keeps a pointer to it.
    logLbi* entryAt(int row) const;
    logLbi* firstEntry() const;
    logLbi* lastEntry() const;
    logLbi* addEntry(QDate date, QTime time, int msec, int level, int state, const QString& device,
                     const QString& process, const QString& group, const QString& text);
    // A progress entry of the loading chain: now, state OK, device "Database".
    void addStatus(int level, const QString& text);
    // A load that found the database locked: the list stays, the load is
    // tried again after busyRetryMs.
    void keepListWhileBusy();
    static constexpr int busyRetryMs = 2000;
    // A query that has not ended after this long is waiting for its
    // database, and the first entry says so.
    static constexpr int waitingForDatabaseMs = 3000;
    void insertSorted(logLbi* entry);
    void forgetEntry(logLbi* entry);
    void deleteEntry(logLbi* entry);
    void clearEntries();

    void selectEnd();
    void showCurrent();
    void pauseFollowing();
    void notifyHost(const char* what);
    void sendToSlave(const QString& name, QString command, const char* notWidgetText);
    void registerWithDrivers();
    void unregisterFromDrivers();
    // A load is on its way: a reload, a connection attempt or a query.
    bool loading() const;

    int scrollMode = ScrollAuto;
    int lineHeightMinimum = 0;
    int widthDateTime = 200;
    int widthGroup = 100;
    int widthDevice = 100;
    int widthLocation = 100;
    int widthProcess = 100;
    int widthState = 50;
    int widthLevel = 100;
    bool showDateTime = true;
    bool showMsec = false;
    bool showGroup = true;
    bool showDevice = true;
    bool showLocation = false;
    bool showProcess = true;
    bool showState = true;
    bool showLevel = true;
    bool showText = true;
    bool showSingleInstance = false;
    std::unique_ptr<chronicle_getData> queryThread; // made by the first load, reused after
    velk_dll_client_shim* shim = nullptr;           // the process's comms client, not owned
    QDate purgeDate;
    QString stylesheetStyle;
    QString stylesheetStates;
    QString slaveNavigate;   // kept by "reset"
    QString slaveFormDevice; // kept by "reset"
    std::unique_ptr<dbConnection> connection;
    // The connection attempts of the current cycle (its attemptCount).
    std::unique_ptr<dbConnectionCycle> connectionCycle;
    int maxShow = 500;
    bool autoFollow = true;
    QString orderBy = QStringLiteral("Date & Time");
    bool notifyPressed = true;
    bool notifyChanged = true;
    bool sortAscending = true;
    QString velkDriver; // kept by "reset"
    bool showIfNoGroup = false;
    QTimer* reloadTimer = nullptr; // the four timers are children of the control
    QTimer* getLogDataTimer = nullptr;
    QTimer* updateDataTimer = nullptr;
    QTimer* scrollTimer = nullptr;
    // Only while updateData decides; a handle must never outlive the next
    // connection attempt, which replaces the connection.
    QSqlDatabase database;
    std::unique_ptr<logFilter> entryFilter;
    std::unique_ptr<logLbiColour> colours;
    // Prints with the colour set above; holds "PrintPdf", which "reset" keeps.
    std::unique_ptr<logPrinter> printer;
    logPrintAfterLoad* printAfterLoad = nullptr; // a child of the control
    logFollow* follow = nullptr;                  // a child of the control: when following pauses (logFollow.h)
    QSet<logLbi*> statusItems;     // the loading chain's progress entries
    QSet<logLbi*> messageItems;    // the databases' messages; they stay until the next reload
    QSet<logLbi*> replacedByLoad;  // entries the running load's rows replace
    QElapsedTimer queryClock;      // since the running load's query was handed over
    int instanceId = -1;
    std::unique_ptr<logQueue> queue;
    logLbi* shownByBatch = nullptr;  // the newest entry the batch in hand showed
    logLbi* wentPastEntry = nullptr; // the entry that counts what went past
    int wentPastCount = 0;           // since that entry was made
};
