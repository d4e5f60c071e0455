#pragma once
// Log controls as a host makes them, the commands a host sends, and what the
// tests need to see of a control beyond its commands.

#include "chronicle.h"
#include "chronicle_p.h"
#include "chronicle_getData.h"
#include "dbConnection.h"
#include "dbConnectionCycle.h"
#include "logLbi.h"
#include "logLiveFeed.h"
#include "logLoading.h"
#include "qstringPrinter.h"
#include "velk_debugCapture.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class chronicleProbe
{
public:
    static bool autoFollow(const chronicle& c) { return c.d->autoFollow; }
    static int scrollMode(const chronicle& c) { return c.d->display.scrollMode; }
    static int maxShow(const chronicle& c) { return c.d->display.maxShow; }
    static int instanceId(const chronicle& c) { return c.d->live->instanceId(); }
    static QDate purgeDate(const chronicle& c) { return c.d->live->purgeDate; }
    static void setPurgeDate(chronicle& c, QDate date) { c.d->live->purgeDate = date; }
    static const QSet<logLbi*>& statusItems(const chronicle& c) { return c.d->load->statusItems; }
    static QTimer* scrollTimer(const chronicle& c) { return c.d->scrollTimer; }
    static QTimer* reloadTimer(const chronicle& c) { return c.d->load->reloadTimer; }
    static dbConnection& connection(chronicle& c) { return *c.d->load->connection; }
    static chronicle_getData* queryThread(const chronicle& c) { return c.d->load->queryThread.get(); }
    static int attemptCount(const chronicle& c) { return c.d->load->connectionCycle->attemptCount; }
    static bool showTooltip() { return chronicle::showTooltip; }
    static void setShowTooltip(bool on) { chronicle::showTooltip = on; }
    // One report as the queue worker hands it over, on this thread.
    static void report(chronicle& c, const std::string& value, bool last = true)
    {
        c.processRevertive(0, 0, value, last);
    }
    static void addStatus(chronicle& c, int level, const QString& text) { c.d->load->addStatus(level, text); }
};

// Sends one command and returns the string as the control left it.
inline QString send(chronicle* c, const QString& command)
{
    QString text = command;
    c->setCaption(text);
    return text;
}

inline logLbi* entry(const chronicle* c, int row)
{
    return static_cast<logLbi*>(c->topLevelItem(row));
}

// Every entry in list order, in the layout of "Log.All".
inline QStringList entries(const chronicle* c)
{
    QStringList all;
    for (int row = 0; row < c->topLevelItemCount(); ++row)
        all.append(entry(c, row)->asRevertiveText());
    return all;
}

inline QStringList texts(const chronicle* c)
{
    QStringList all;
    for (int row = 0; row < c->topLevelItemCount(); ++row)
        all.append(entry(c, row)->logText());
    return all;
}

inline QStringList columnTitles(const QTreeWidget* view)
{
    QStringList titles;
    for (int column = 0; column < view->columnCount(); ++column)
        titles.append(view->headerItem()->text(column));
    return titles;
}

// A load has ended with entries and no status entry left.
inline bool loaded(const chronicle* c)
{
    return chronicleProbe::queryThread(*c) && !chronicleProbe::queryThread(*c)->isRunning()
        && chronicleProbe::statusItems(*c).isEmpty() && c->topLevelItemCount() > 0;
}

// A report in the log driver's layout.
inline std::string logReport(const QString& dateTime, int msec, const QString& process, const QString& device,
                             const QString& group, int level, int state, const QString& text)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
        .arg(dateTime)
        .arg(msec)
        .arg(process, device, group)
        .arg(level)
        .arg(state)
        .arg(text)
        .toStdString();
}

class chronicleTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        controls.clear();
        QCoreApplication::sendPostedEvents();
        logLbi::showMilliseconds = false;
        logLbi::minimumHeight = 0;
    }

    // A control with no database to load from, so that no reload touches a
    // database: both connections disabled, the reload timer stopped.
    chronicle* make(const char* name = "log", QWidget* parent = nullptr)
    {
        controls.push_back(std::make_unique<chronicle>(parent, name, Qt::WindowFlags()));
        chronicle* c = controls.back().get();
        send(c, QStringLiteral("dbEnable=false"));
        send(c, QStringLiteral("dbEnable_reserve=false"));
        chronicleProbe::reloadTimer(*c)->stop();
        return c;
    }

    std::vector<std::unique_ptr<chronicle>> controls;
};
