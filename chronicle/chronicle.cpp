#include "chronicle.h"

#include "LogDrawEvent.h"
#include "MessageEvent.h"
#include "chronicle_getData.h"
#include "dbConnection.h"
#include "faultTranslator.h"
#include "logFilter.h"
#include "logFollow.h"
#include "logInstanceRegistry.h"
#include "logLbi.h"
#include "logLbiColour.h"
#include "logLbiDelegate.h"
#include "logPrintAfterLoad.h"
#include "logPrinter.h"
#include "logQueue.h"
#include "velk_codes.h"
#include "velk_config.h"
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

bool chronicle::showTooltip = false;

chronicle::chronicle(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QTreeWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (flags)
        setWindowFlags(flags);
    installFaultTranslator();

    instanceId = logInstanceRegistry::enter(this);
    queue = std::make_unique<logQueue>(instanceId);
    queue->setCallback(&chronicle::queueCallback);

    entryFilter = std::make_unique<logFilter>();
    colours = std::make_unique<logLbiColour>();
    printer = std::make_unique<logPrinter>(this, colours.get());
    printAfterLoad = new logPrintAfterLoad([this] { return loading(); }, this);
    connection = std::make_unique<dbConnection>(true, QString(), this);
    connectionCycle = std::make_unique<dbConnectionCycle>(connection.get());
    // The query thread keeps nothing on the connection between runs; this
    // control's own handle goes here.
    connect(connection.get(), &dbConnection::connectionAboutToBeReplaced, this, [this] { database = QSqlDatabase(); });

    autoFollow = true;
    scrollTimer = new QTimer(this);
    scrollTimer->setSingleShot(true);
    connect(scrollTimer, &QTimer::timeout, this, &chronicle::StartScroll);
    follow = new logFollow(this, {[this] { pauseFollowing(); },
                                  [this] {
                                      autoFollow = false;
                                      scrollTimer->stop();
                                  },
                                  [this] {
                                      scrollTimer->stop();
                                      StartScroll();
                                  },
                                  [this] { return autoFollow; }, [this] { return scrollMode == ScrollAuto; },
                                  [this] { return sortAscending; }});
    connect(this, &QTreeWidget::currentItemChanged, this, &chronicle::selectionChanged);

    reloadTimer = new QTimer(this);
    reloadTimer->setSingleShot(true);
    connect(reloadTimer, &QTimer::timeout, this, &chronicle::ReloadLog);
    updateDataTimer = new QTimer(this);
    updateDataTimer->setSingleShot(true);
    connect(updateDataTimer, &QTimer::timeout, this, &chronicle::updateData);
    getLogDataTimer = new QTimer(this);
    getLogDataTimer->setSingleShot(true);
    connect(getLogDataTimer, &QTimer::timeout, this, &chronicle::getLogData);

    shim = velk_shim_loader::csiShim();

    // Entries paint themselves, at their own heights, as plain rows.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemDelegate(new logLbiDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    resetSettings();

    if (!tooltipSettingRead) {
        tooltipSettingRead = true;
        const velk_config node("object_settings.maridel_general.show_tooltip");
        showTooltip = node.isValid() && node.attr("value") == "true";
    }
}

chronicle::~chronicle()
{
    // The comms client may call cccInfoRevertive until unreg returns, so the
    // queue must not go before that.
    if (shim)
        shim->unreg(this, 0, 0);

    queue.reset();
    logInstanceRegistry::leave(instanceId);
    entryFilter.reset();
    if (queryThread) {
        queryThread->requestAbort();
        queryThread->wait();
        queryThread.reset();
    }
    delete printAfterLoad;
    printAfterLoad = nullptr;
    printer.reset();
    colours.reset();

    connectionCycle.reset();
    tearDownConnection(connection);

    statusItems.clear();
    messageItems.clear();
    replacedByLoad.clear();
}

void chronicle::resetSettings()
{
    for (dbConnectionSettings* settings : {&connection->mainSettings, &connection->reserveSettings})
        *settings = dbConnectionSettings{true, {}, {}, {}, {}, {}};

    stylesheetStyle.clear();
    stylesheetStates.clear();

    showDateTime = true;
    showMsec = false;
    logLbi::showMilliseconds = false;
    showGroup = showDevice = showProcess = showState = showLevel = showText = true;
    showLocation = false;
    showSingleInstance = false;

    autoFollow = true;
    scrollMode = ScrollAuto;
    notifyPressed = notifyChanged = true;
    showIfNoGroup = false;
    lineHeightMinimum = 0;
    logLbi::minimumHeight = 0;

    widthDateTime = 200;
    widthGroup = widthDevice = widthLocation = widthProcess = 100;
    widthState = 50;
    widthLevel = 100;
    maxShow = 500;
    queue->setCapacity(maxShow);

    if (!velkDriver.isEmpty())
        unregisterFromDrivers();

    entryFilter->clear();
    orderBy = QStringLiteral("Date & Time");
    sortAscending = true;
    colours->setDefaults();
    setFont(QFont()); // back to the inherited font

    rebuildColumns();
    applyChanges();
}

void chronicle::rebuildColumns()
{
    struct column
    {
        const char* title;
        bool shown;
        int width;
    };
    const column columns[] = {
        {"Date & Time", showDateTime, widthDateTime}, {"Group", showGroup, widthGroup},
        {"Device", showDevice, widthDevice},          {"Location", showLocation, widthLocation},
        {"Process", showProcess, widthProcess},       {"State", showState, widthState},
        {"Level", showLevel, widthLevel},             {"Text", showText, -1},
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
    ensurePolished();
    setUniformRowHeights(logLbi::heightsUniform(font()));
}

void chronicle::applyChanges()
{
    reloadTimer->stop();
    reloadTimer->start(100);
    clearEntries();
}

void chronicle::dummy() {}

// The commands do not look at whether anything was printed.
void chronicle::printAll()
{
    printAfterLoad->print([this] { printer->printAll(); });
}

void chronicle::printRange(const QString& range)
{
    printAfterLoad->print([this, range] { printer->printRange(range); });
}

bool chronicle::loading() const
{
    const bool enabled = connection->mainSettings.enabled || connection->reserveSettings.enabled;
    return enabled
        && (reloadTimer->isActive() || updateDataTimer->isActive() || getLogDataTimer->isActive()
            || (queryThread && queryThread->isRunning()));
}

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
    auto* entry = new logLbi(this, date, time, msec, level, state, device, process, group, text, colours.get());
    // Appended by the entry itself; most new entries are the newest, so they
    // already stand where they belong.
    const int row = topLevelItemCount() - 1;
    if (row > 0 && *entry < *entryAt(row - 1)) {
        takeTopLevelItem(row);
        insertSorted(entry);
    }
    return entry;
}

void chronicle::addStatus(int level, const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    logLbi* entry = addEntry(now.date(), now.time(), now.time().msec(), level, StateOff, QStringLiteral("Database"),
                             QString(), QString(), text);
    statusItems.insert(entry);
}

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

void chronicle::forgetEntry(logLbi* entry)
{
    if (entry == shownByBatch)
        shownByBatch = nullptr;
    if (entry == wentPastEntry) {
        wentPastEntry = nullptr;
        wentPastCount = 0;
    }
    statusItems.remove(entry);
    messageItems.remove(entry);
    replacedByLoad.remove(entry);
}

void chronicle::deleteEntry(logLbi* entry)
{
    forgetEntry(entry);
    delete entry;
}

void chronicle::clearEntries()
{
    shownByBatch = nullptr;
    wentPastEntry = nullptr;
    wentPastCount = 0;
    statusItems.clear();
    messageItems.clear();
    replacedByLoad.clear();
    clear();
}

void chronicle::selectEnd()
{
    if (logLbi* entry = sortAscending ? lastEntry() : firstEntry())
        setCurrentItem(entry);
}

void chronicle::showCurrent()
{
    if (QTreeWidgetItem* current = currentItem())
        scrollToItem(current);
}

void chronicle::pauseFollowing()
{
    autoFollow = false;
    scrollTimer->start(30000);
}

void chronicle::notifyHost(const char* what)
{
    QString text = QStringLiteral("button.") + objectName() + QLatin1Char('=') + QLatin1String(what);
    emit notify(text);
}

void chronicle::sendToSlave(const QString& name, QString command, const char* notWidgetText)
{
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
    if (!lvi)
        return;
    const QString device = static_cast<logLbi*>(lvi)->device();
    if (!slaveNavigate.isEmpty())
        sendToSlave(slaveNavigate, QLatin1String("navigatedest=") + device,
                    "chronicle::selectionChanged - Not derived from QWidget");
    if (!slaveFormDevice.isEmpty())
        sendToSlave(slaveFormDevice, QLatin1String("Filter.Set=device_name=") + sqlStringLiteral(device),
                    "Not derived from QWidget");
    if (notifyChanged)
        notifyHost("logItemChanged");
}

void chronicle::itemClicked(QTreeWidgetItem* item)
{
    Q_UNUSED(item);
    follow->pressed();
    if (notifyPressed)
        notifyHost("pressed");
}

void chronicle::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    itemClicked(itemAt(event->position().toPoint()));
}

void chronicle::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    QTreeWidget::keyPressEvent(event);
    // Where the key took the view decides how following pauses.
    if (scrollMode == ScrollAuto && logFollow::isNavigationKey(key))
        follow->keyHandled(key);
}

void chronicle::StartScroll()
{
    autoFollow = true;
    follow->resumed();
    if (scrollMode == ScrollAuto || scrollMode == ScrollAlways) {
        selectEnd();
        showCurrent();
    }
    if (scrollMode == ScrollAuto)
        viewport()->update();
}

void chronicle::databaseMessage(const QString& text)
{
    // Called on the connection worker's and the query thread's threads.
    auto* event = new MessageEvent(text);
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
        messageItems.insert(entry);
    } else if (event->type() == LogDrawEvent::eventType) {
        const auto* draw = static_cast<LogDrawEvent*>(event);
        if (auto* owner = qobject_cast<chronicle*>(logInstanceRegistry::find(draw->ownerId)))
            owner->processReports(draw->reports(), draw->wentPast(), draw->last);
    }
}
