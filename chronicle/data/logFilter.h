#pragma once
// The log control's filter: which devices, groups, processes and texts, which
// levels, states and dates are shown. It answers twice, with the same
// meaning: as an SQL condition for the loader and as an in-memory test for
// live entries. How a list entry selects a text is filterEntry.h's rule.

#include "filterEntry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class logFilter
{
public:
    // How a date bound compares: inclusive (<=, >=) or exclusive (<, >).
    class ICompareDatesTimes
    {
    public:
        virtual ~ICompareDatesTimes() = default;
        virtual bool isBefore(const QDateTime& a, const QDateTime& b) const = 0;
        virtual bool isBeforeDate(QDate a, QDate b) const = 0;
        virtual bool isAfter(const QDateTime& a, const QDateTime& b) const = 0;
        virtual bool isAfterDate(QDate a, QDate b) const = 0;
        virtual QString beforeOperator() const = 0;
        virtual QString afterOperator() const = 0;
        virtual bool isInclusive() const = 0;
    };

    class CompareDatesTimesInclusive : public ICompareDatesTimes
    {
    public:
        bool isBefore(const QDateTime& a, const QDateTime& b) const override { return a <= b; }
        bool isBeforeDate(QDate a, QDate b) const override { return a <= b; }
        bool isAfter(const QDateTime& a, const QDateTime& b) const override { return a >= b; }
        bool isAfterDate(QDate a, QDate b) const override { return a >= b; }
        QString beforeOperator() const override { return QStringLiteral("<="); }
        QString afterOperator() const override { return QStringLiteral(">="); }
        bool isInclusive() const override { return true; }
    };

    class CompareDatesTimesExclusive : public ICompareDatesTimes
    {
    public:
        bool isBefore(const QDateTime& a, const QDateTime& b) const override { return a < b; }
        bool isBeforeDate(QDate a, QDate b) const override { return a < b; }
        bool isAfter(const QDateTime& a, const QDateTime& b) const override { return a > b; }
        bool isAfterDate(QDate a, QDate b) const override { return a > b; }
        QString beforeOperator() const override { return QStringLiteral("<"); }
        QString afterOperator() const override { return QStringLiteral(">"); }
        bool isInclusive() const override { return false; }
    };

    enum DateMode {
        DateNone = 0,
        DateBefore = 1,
        DateAfter = 2,
        DateTimeBefore = 3,
        DateTimeAfter = 4,
        DaysBack = 5,
        DateBetween = 6,
        DateTimeBetween = 7
    };

    static const QString dateFormat;     // "yyyy-MM-dd"
    static const QString dateTimeFormat; // "yyyy-MM-dd hh:mm:ss"

    logFilter();
    ~logFilter();
    logFilter(const logFilter&) = delete;
    logFilter& operator=(const logFilter&) = delete;

    // One "Filter..." caption command; false when it was not understood.
    // A list entry holding a line break is refused with a debug line: the
    // settings block could not carry it.
    bool applyCommand(const QString& command);
    // "key=value" for a "Filter." key into reply; false (reply untouched)
    // for an unknown key.
    bool queryValue(const QString& key, QString& reply) const;
    // The filter's lines of the "return=all" reply, each ending in "\n".
    void appendSettings(QString& reply) const;

    // The condition of the log query, beginning with "WHERE ", for the
    // database behind `driver`: pass the connection worker's driverName(),
    // since MariaDB/MySQL and PostgreSQL need their own forms of the text
    // comparisons (the standard form when empty). Entries are written as
    // standard SQL string literals (quotes doubled, backslash an ordinary
    // character); the connection worker puts MariaDB/MySQL and PostgreSQL
    // sessions into that mode.
    // On SQLite ("QSQLITE") a device, group or process list is tested first
    // by plainPrefilter(), and `textIndex` names the history's trigram index
    // when the connection has one (sqliteLogTextIndex()): a text list then
    // also narrows the history by it. The rows selected stay the same.
    // `newest` says that the query reads that many of the newest rows by
    // date and time (the oldest when negative; logQueryNewest()), which the
    // index lookup then takes itself (logTextLookup.h).
    QString whereClause(const QString& alias, bool historical, const QString& driver = QString(),
                        const QString& textIndex = QString(), int newest = 0) const;
    bool matches(const QDateTime& dateTime, int level, int state, const QString& device, const QString& process,
                 const QString& group, const QString& text) const;

    void clear();

    // The first day a days-back filter still shows, counted from today. Any
    // daysBack reads, the most negative included: the day may lie far in the
    // future (nothing shows) or far in the past (everything shows), but no
    // further than the years 1 and 9999, so that the SQL condition and the
    // in-memory test agree.
    QDate oldestDay(QDate today) const;

    QString joinedDevices() const { return devices.join(QStringLiteral("; ")); }
    QString joinedGroups() const { return groups.join(QStringLiteral("; ")); }
    QString joinedProcesses() const { return processes.join(QStringLiteral("; ")); }
    QString joinedTexts() const { return texts.join(QStringLiteral("; ")); }

    const ICompareDatesTimes& compare() const { return *comparer; }

    int daysBack = 0;
    QDateTime firstDate;
    QDateTime secondDate;
    int dateMode = DateNone;
    bool levelAll = true;
    bool levelInfo = true;
    bool levelMinorWarning = true;
    bool levelMajorWarning = true;
    bool levelMinorAlarm = true;
    bool levelMajorAlarm = true;
    bool stateAll = true;
    bool stateOn = true;
    bool stateForceOn = true;
    bool stateOff = true;
    bool stateForceOff = true;
    bool stateAck = true;
    bool stateIgnore = true;
    bool stateLatched = true;
    bool stateUnknown = true;
    QStringList devices;
    QStringList groups;
    QStringList processes;
    QStringList texts;

private:
    // A list's entries read once for the in-memory test, with the list they
    // were read from: a list changed behind the filter's back no longer
    // shares its data with that copy, and is then read entry by entry.
    struct compiledList
    {
        QStringList source;
        std::vector<filterEntryMatcher> matchers;
    };
    bool applyListOrFlagCommand(const QString& command);
    void compileLists();
    static bool listAccepts(const QStringList& list, const compiledList& compiled, const QString& value);

    std::unique_ptr<ICompareDatesTimes> comparer;
    compiledList compiledDevices;
    compiledList compiledGroups;
    compiledList compiledProcesses;
    compiledList compiledTexts;
};
