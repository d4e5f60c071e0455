/*
 * Draws log entries as sorted rows of a tree list and hands loading, live reports, printing and
 * scroll following to helper objects held in the private state d. Messages raised on other threads
 * arrive as posted events in customEvent, which turns them into entries or passes reports on to
 * the live feed of the control they name. New rows enter through addEntry, which keeps the list in
 * order. The live and load helpers keep track of entries too, so rows leave through deleteEntry or
 * clearEntries, which tell both helpers first. Selecting or pressing a row sends commands to
 * sibling widgets and notifications to the host.
 */
#include "chronicle.h"
#include "chronicle_p.h"

#include "LogDrawEvent.h"
#include "MessageEvent.h"
#include "chronicle_getData.h"
#include "dbConnection.h"
#include "dbConnectionCycle.h"
#include "faultTranslator.h"
#include "logFilter.h"
#include "logFollow.h"
#include "logInstanceRegistry.h"
#include "logLbi.h"
#include "logLbiColour.h"
#include "logLbiDelegate.h"
#include "logLiveFeed.h"
#include "logLoading.h"
#include "logPrinting.h"
#include "velk_codes.h"
#include "velk_config.h"
#include "velk_queued_revertive.h"
#include "velk_threadCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {
// Read once per process, by the first log control.
bool tooltipSettingRead = false;
}

// Shared by all log controls; it stays false until the first constructor has read the
// configuration.
bool chronicle::showTooltip = false;

chroniclePrivate::chroniclePrivate() = default;
chroniclePrivate::~chroniclePrivate() = default;

chronicle::chronicle(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QTreeWidget(parent)
    , d(std::make_unique<chroniclePrivate>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (flags)
        setWindowFlags(flags);
    installFaultTranslator();

    // The helpers come before resetSettings at the end, which already uses the live feed, the
    // filter, the colours and the load's connection.
    d->live = std::make_unique<logLiveFeed>(*this);

    d->entryFilter = std::make_unique<logFilter>();
    d->colours = std::make_unique<logLbiColour>();
    d->load = std::make_unique<logLoading>(*this);
    // Takes the raw colours pointer, so the colours must exist by now and outlive the printing.
    // Whether a load is running is asked through the lambda at the time of need.
    d->printing = std::make_unique<logPrinting>(this, d->colours.get(), [this] { return d->load->running(); });

    d->autoFollow = true;
    d->scrollTimer = new QTimer(this);
    // Single shot: one pause leads to one StartScroll, and only a further pause arms the timer
    // again.
    d->scrollTimer->setSingleShot(true);
    connect(d->scrollTimer, &QTimer::timeout, this, &chronicle::StartScroll);
    // Three actions, then three questions. The first action pauses and lets the timer resume, the
    // second stops following with no timer to bring it back, the third resumes at once. The
    // questions read d at each call, so later changes of the settings are seen.
    d->follow = new logFollow(this, {[this] { pauseFollowing(); },
                                  [this] {
                                      d->autoFollow = false;
                                      d->scrollTimer->stop();
                                  },
                                  [this] {
                                      d->scrollTimer->stop();
                                      StartScroll();
                                  },
                                  [this] { return d->autoFollow; }, [this] { return d->display.scrollMode == ScrollAuto; },
                                  [this] { return d->display.sortAscending; }});
    connect(this, &QTreeWidget::currentItemChanged, this, &chronicle::selectionChanged);

    // Entries paint themselves, at their own heights, as plain rows.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemDelegate(new logLbiDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    resetSettings();

    if (!tooltipSettingRead) {
        // Set before the lookup, so a missing or invalid node is not looked up again by later
        // controls; the tooltip then stays off.
        tooltipSettingRead = true;
        const velk_config node("object_settings.maridel_general.show_tooltip");
        showTooltip = node.isValid() && node.attr("value") == "true";
    }
}

chronicle::~chronicle()
{
    // Before anything the comms client's reports reach.
    d->live.reset();
    d->entryFilter.reset();
    // Their calls read the state, which goes before the list does.
    d->printing.reset();
    delete d->follow;
    d->follow = nullptr;
    d->load.reset();
    // After the printing, which was given a pointer to these colours.
    d->colours.reset();
}

void chronicle::resetSettings()
{
    // Main and reserve connection go back to the same blank settings.
    for (dbConnectionSettings* settings : {&d->load->connection->mainSettings, &d->load->connection->reserveSettings})
        *settings = dbConnectionSettings{true, {}, {}, {}, {}, {}};

    d->stylesheetStyle.clear();
    d->stylesheetStates.clear();
    d->display = logDisplaySettings{};
    // These two are static in logLbi, so a reset of one control sets them for the entries of every
    // control in the process.
    logLbi::showMilliseconds = d->display.showMsec;
    logLbi::minimumHeight = d->display.lineHeightMinimum;
    d->autoFollow = true;
    d->live->setCapacity(d->display.maxShow);

    if (!d->velkDriver.isEmpty())
        d->live->unregisterFromDrivers();

    d->entryFilter->clear();
    d->colours->setDefaults();
    setFont(QFont()); // back to the inherited font

    // Needs the default display settings and the font set above, as it picks the columns and
    // judges the row heights from them.
    rebuildColumns();
    applyChanges();
}

// Builds the header from the shown columns alone, so a section number counts shown columns: with
// Group hidden, Device is section 1 instead of 2. A width of -1 sets none; the last section
// stretches over what is left, whichever column that is.
void chronicle::rebuildColumns()
{
    struct column
    {
        const char* title;
        bool shown;
        int width;
    };
    const column columns[] = {
        {"Date & Time", d->display.showDateTime, d->display.widthDateTime},
        {"Group", d->display.showGroup, d->display.widthGroup},
        {"Device", d->display.showDevice, d->display.widthDevice},
        {"Location", d->display.showLocation, d->display.widthLocation},
        {"Process", d->display.showProcess, d->display.widthProcess},
        {"State", d->display.showState, d->display.widthState},
        {"Level", d->display.showLevel, d->display.widthLevel},
        {"Text", d->display.showText, -1},
    };
    QStringList titles;
    QList<int> widths;
    for (const column& c : columns) {
        if (!c.shown)
            continue;
        titles.append(QLatin1String(c.title));
        widths.append(c.width);
    }

    // A command that leaves the titles as they are (a width, the font) only
    // sets the widths; new titles come as one header item, so the header
    // lays out its sections once instead of once per title.
    const QTreeWidgetItem* current = headerItem();
    // A different number of columns settles it, and the loop then compares nothing.
    bool sameTitles = current && current->columnCount() == titles.size();
    for (int i = 0; sameTitles && i < titles.size(); ++i)
        sameTitles = current->text(i) == titles[i];
    if (!sameTitles) {
        if (titles.isEmpty())
            setColumnCount(0);
        else
            setHeaderItem(new QTreeWidgetItem(titles));
    }
    QHeaderView* head = header();
    head->setSectionResizeMode(QHeaderView::Fixed);
    head->setStretchLastSection(true);
    for (int i = 0; i < widths.size(); ++i) {
        if (widths[i] >= 0)
            setColumnWidth(i, widths[i]);
    }
    // The operator can neither resize, move nor re-sort the columns. (The
    // header's signals stay on: the view lays out its rows by them.)
    head->setSectionsMovable(false);
    head->setSectionsClickable(false);
    head->setSortIndicator(0, Qt::AscendingOrder);
    head->setSortIndicatorShown(true);
    // A style sheet's font only counts once the widget is polished, and the row heights are judged
    // by font() next.
    ensurePolished();
    setUniformRowHeights(logLbi::heightsUniform(font()));
}

void chronicle::applyChanges()
{
    d->load->restart();
    clearEntries();
}

void chronicle::dummy() {}

void chronicle::printAll()
{
    d->printing->printAll();
}

void chronicle::printRange(const QString& range)
{
    d->printing->printRange(range);
}

// Null for a row outside the list. The cast relies on every top-level item being a logLbi.
logLbi* chronicle::entryAt(int row) const
{
    return static_cast<logLbi*>(topLevelItem(row));
}

logLbi* chronicle::firstEntry() const
{
    return entryAt(0);
}

logLbi* chronicle::lastEntry() const
{
    return topLevelItemCount() > 0 ? entryAt(topLevelItemCount() - 1) : nullptr;
}

logLbi* chronicle::addEntry(QDate date, QTime time, int msec, int level, int state, const QString& device,
                            const QString& process, const QString& group, const QString& text)
{
    auto* entry = new logLbi(this, date, time, msec, level, state, device, process, group, text, d->colours.get());
    // Appended by the entry itself; most new entries are the newest, so they
    // already stand where they belong.
    const int row = topLevelItemCount() - 1;
    // Comparing with the one row before is enough, as the rows above are already sorted. The entry
    // is taken out first because insertSorted searches a list without it.
    if (row > 0 && *entry < *entryAt(row - 1)) {
        takeTopLevelItem(row);
        insertSorted(entry);
    }
    return entry;
}

// Binary search in a sorted list. For a 3 going into 1, 3, 3, 5: middle 2 holds 3, so low becomes
// 3; middle 3 holds 5, so high becomes 3, and the entry lands at row 3, after its equals.
void chronicle::insertSorted(logLbi* entry)
{
    // After every entry that does not sort behind it, as an append would.
    int low = 0;
    int high = topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (*entry < *entryAt(middle))
            high = middle;
        else
            low = middle + 1;
    }
    insertTopLevelItem(low, entry);
}

// Must run before an entry is deleted, or the helpers could be left with a pointer to it.
void chronicle::forgetEntry(logLbi* entry)
{
    d->live->forget(entry);
    d->load->forget(entry);
}

void chronicle::deleteEntry(logLbi* entry)
{
    forgetEntry(entry);
    delete entry;
}

void chronicle::clearEntries()
{
    // Both helpers let go before clear() deletes the items.
    d->live->cleared();
    d->load->cleared();
    clear();
}

void chronicle::selectEnd()
{
    // The newest entry is last when sorting ascending, else first; an empty list gives null and
    // selects nothing. A change of the current item also runs selectionChanged, so following sends
    // its messages too.
    if (logLbi* entry = d->display.sortAscending ? lastEntry() : firstEntry())
        setCurrentItem(entry);
}

void chronicle::showCurrent()
{
    if (QTreeWidgetItem* current = currentItem())
        scrollToItem(current);
}

void chronicle::pauseFollowing()
{
    d->autoFollow = false;
    // Starting a running timer restarts it, so following resumes 30 seconds after the last pause,
    // not the first.
    d->scrollTimer->start(30000);
}

void chronicle::notifyHost(const char* what)
{
    // For an object named log1 and "pressed" this gives "button.log1=pressed".
    QString text = QStringLiteral("button.") + objectName() + QLatin1Char('=') + QLatin1String(what);
    emit notify(text);
}

void chronicle::sendToSlave(const QString& name, QString command, const char* notWidgetText)
{
    // Searches everything below the parent, not only direct siblings. Without a parent or a match
    // the command is dropped silently.
    QObject* found = parent() ? parent()->findChild<QObject*>(name) : nullptr;
    if (!found)
        return;
    if (!found->isWidgetType()) {
        qDebug().noquote() << QLatin1String(notWidgetText);
        return;
    }
    velk_sendCaption(found, command);
}

void chronicle::selectionChanged(QTreeWidgetItem* lvi)
{
    // There is no current item once the list is emptied.
    if (!lvi)
        return;
    const QString device = static_cast<logLbi*>(lvi)->device();
    if (!d->slaveNavigate.isEmpty())
        sendToSlave(d->slaveNavigate, QLatin1String("navigatedest=") + device,
                    "chronicle::selectionChanged - Not derived from QWidget");
    if (!d->slaveFormDevice.isEmpty())
        sendToSlave(d->slaveFormDevice, QLatin1String("Filter.Set=device_name=") + sqlStringLiteral(device),
                    "Not derived from QWidget");
    if (d->display.notifyChanged)
        notifyHost("logItemChanged");
}

void chronicle::itemClicked(QTreeWidgetItem* item)
{
    // Null for a press below the last row, which still counts as a press.
    Q_UNUSED(item);
    d->follow->pressed();
    if (d->display.notifyPressed)
        notifyHost("pressed");
}

void chronicle::mousePressEvent(QMouseEvent* event)
{
    // The base class moves the selection first, so the host hears "logItemChanged" before
    // "pressed".
    QTreeWidget::mousePressEvent(event);
    itemClicked(itemAt(event->position().toPoint()));
}

void chronicle::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    QTreeWidget::keyPressEvent(event);
    // Where the key took the view decides how following pauses.
    if (d->display.scrollMode == ScrollAuto && logFollow::isNavigationKey(key))
        d->follow->keyHandled(key);
}

// Reached from the timer and from the follow helper. In the other scroll modes it restores
// following but leaves the selection and view alone.
void chronicle::StartScroll()
{
    d->autoFollow = true;
    d->follow->resumed();
    if (d->display.scrollMode == ScrollAuto || d->display.scrollMode == ScrollAlways) {
        // Selected first, since showCurrent scrolls to the current item.
        selectEnd();
        showCurrent();
    }
    if (d->display.scrollMode == ScrollAuto)
        viewport()->update();
}

void chronicle::ReloadLog()
{
    d->load->reload();
}

void chronicle::updateData()
{
    d->load->update();
}

void chronicle::getLogData()
{
    d->load->poll();
}

void chronicle::cccInfoRevertive(int device, int index, const char* text)
{
    d->live->add(device, index, text);
}

// Wraps a single report as a list of one, so it takes the same way through the live feed as the
// batches from customEvent.
void chronicle::processRevertive(int device, int index, const std::string& value, bool last)
{
    auto report = std::make_unique<velk_queued_revertive>();
    report->device = device;
    report->index = index;
    report->value = value;
    logReportBatch::reportList one;
    one.push_back(std::move(report));
    d->live->show(one, 0, last);
}

void chronicle::databaseMessage(const QString& text)
{
    // Called on the connection worker's and the query thread's threads.
    auto* event = new MessageEvent(text);
    // Before posting: from then on the event belongs to Qt, and the GUI thread may already have
    // handled and deleted it.
    velk_handOver(event);
    QCoreApplication::postEvent(this, event);
}

void chronicle::customEvent(QEvent* event)
{
    velk_takeOver(event);
    qDebug().noquote() << QStringLiteral("customEvent. %1").arg(int(event->type()));
    if (event->type() == MessageEvent::eventType) {
        const QDateTime now = QDateTime::currentDateTime();
        logLbi* entry = addEntry(now.date(), now.time(), now.time().msec(), LevelMinorAlarm, StateForceOff,
                                 QStringLiteral("Database"),
                                 QString(), QString(), static_cast<MessageEvent*>(event)->text);
        // The load helper now holds this pointer as well, which is why forgetEntry also tells it.
        d->load->messageItems.insert(entry);
    } else if (event->type() == LogDrawEvent::eventType) {
        const auto* draw = static_cast<LogDrawEvent*>(event);
        // The event names its control by id, so the one that receives it need not be the one it is
        // for. When the lookup gives no log control, the reports are dropped.
        if (auto* owner = qobject_cast<chronicle*>(logInstanceRegistry::find(draw->ownerId)))
            owner->d->live->show(draw->reports(), draw->wentPast(), draw->last);
    }
}
