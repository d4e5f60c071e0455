#pragma once
// The state of a log control, kept out of chronicle.h so that the database,
// queue and printing headers reach only the control's own sources (and its
// tests). Not part of the plug-in's interface.

#include "chronicle.h"

#include "logDisplaySettings.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <memory>

class QTimer;
class chronicle_getData;
class dbConnection;
class dbConnectionCycle;
class logFilter;
class logFollow;
class logLbi;
class logLbiColour;
class logPrintAfterLoad;
class logPrinter;
class logLiveFeed;

class chroniclePrivate
{
public:
    chroniclePrivate();
    ~chroniclePrivate();

    static chroniclePrivate* get(chronicle* control) { return control->d.get(); }
    static const chroniclePrivate* get(const chronicle* control) { return control->d.get(); }

    logDisplaySettings display;
    QString stylesheetStyle;
    QString stylesheetStates;
    QString slaveNavigate;   // kept by "reset"
    QString slaveFormDevice; // kept by "reset"
    QString velkDriver;      // kept by "reset"
    bool autoFollow = true;

    std::unique_ptr<chronicle_getData> queryThread; // made by the first load, reused after
    std::unique_ptr<dbConnection> connection;
    // The connection attempts of the current cycle (its attemptCount).
    std::unique_ptr<dbConnectionCycle> connectionCycle;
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
    QSet<logLbi*> statusItems;    // the loading chain's progress entries
    QSet<logLbi*> messageItems;   // the databases' messages; they stay until the next reload
    QSet<logLbi*> replacedByLoad; // entries the running load's rows replace
    QElapsedTimer queryClock;     // since the running load's query was handed over
    // The log drivers' reports as they happen; made first and gone first.
    std::unique_ptr<logLiveFeed> live;
};
