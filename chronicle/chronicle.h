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
#include "velk_captionTarget.h"
#include "velk_shim_loader.h"

#include <QDate>
#include <QString>
#include <QTreeWidget>
#include <memory>
#include <string>

class chroniclePrivate;
class logLbi;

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
    // Process-wide: whether the list shows its filter as its tooltip.
    static bool showTooltip;

    // One report, as a batch of its own for the live feed (logLiveFeed.h).
    void processRevertive(int device, int index, const std::string& value, bool last);

    void resetSettings();
    void rebuildColumns();
    void handleCommand(QString& command);
    QString answerQuery(const QString& key) const;
    QString allSettings() const;
    void setMaxShow(int count);

    // Entries. Every entry this control deletes goes through deleteEntry, so
    // that no set of its state keeps a pointer to it.
    logLbi* entryAt(int row) const;
    logLbi* firstEntry() const;
    logLbi* lastEntry() const;
    logLbi* addEntry(QDate date, QTime time, int msec, int level, int state, const QString& device,
                     const QString& process, const QString& group, const QString& text);
    void insertSorted(logLbi* entry);
    void forgetEntry(logLbi* entry);
    void deleteEntry(logLbi* entry);
    void clearEntries();

    void selectEnd();
    void showCurrent();
    void pauseFollowing();
    void notifyHost(const char* what);
    void sendToSlave(const QString& name, QString command, const char* notWidgetText);

    friend class chroniclePrivate;
    friend class logLiveFeed;
    friend class logLoading;
    const std::unique_ptr<chroniclePrivate> d; // chronicle_p.h
};
