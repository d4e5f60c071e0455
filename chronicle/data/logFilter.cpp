/*
 * Holds one filter over log entries and applies it in two forms: as an SQL WHERE clause for stored
 * rows and as an in-memory test of a single entry. Text commands such as "Filter.Devices.add=cam1"
 * change the filter, appendSettings() writes it out as the same kind of commands, and queryValue()
 * answers for one key. Tables tie the command names to members, so parsing, replies and settings
 * share them. After each command the entry lists are compiled into matchers, which the in-memory
 * test uses as long as they belong to the current lists.
 */
#include "logFilter.h"

#include "decodeCaptionString.h"
#include "logTextLookup.h"
#include "velk_codes.h"
#include "velk_text.h"

#include <QDebug>
#include <iterator>
#include <cstring>

// Dates in replies, settings and SQL take these two forms. Year first and zero-padded, they sort
// as text in the order of time.
const QString logFilter::dateFormat = QStringLiteral("yyyy-MM-dd");
const QString logFilter::dateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

namespace {
// One row ties the name used in commands, the code a log row carries and the flag member. Parsing,
// replies, settings, SQL terms and matches() all walk these rows; clear() names the flags itself,
// so a new state or level needs a change there too.
struct codeFlag
{
    const char* name;
    int code;
    bool logFilter::*flag;
};

// In the order of the settings block and of the SQL terms.
const codeFlag stateFlags[] = {
    {"On", StateOn, &logFilter::stateOn},
    {"ForceOn", StateForceOn, &logFilter::stateForceOn},
    {"Off", StateOff, &logFilter::stateOff},
    {"ForceOff", StateForceOff, &logFilter::stateForceOff},
    {"Ack", StateAck, &logFilter::stateAck},
    {"Ignore", StateIgnore, &logFilter::stateIgnore},
    {"Latched", StateLatched, &logFilter::stateLatched},
    {"Unknown", StateUnknown, &logFilter::stateUnknown},
};

const codeFlag levelFlags[] = {
    {"Info", LevelInfo, &logFilter::levelInfo},
    {"Minor.Warning", LevelMinorWarning, &logFilter::levelMinorWarning},
    {"Major.Warning", LevelMajorWarning, &logFilter::levelMajorWarning},
    {"Minor.Alarm", LevelMinorAlarm, &logFilter::levelMinorAlarm},
    {"Major.Alarm", LevelMajorAlarm, &logFilter::levelMajorAlarm},
};

// The lists that commands, replies and settings reach by name. clear(), compileLists(),
// whereClause() and matches() name each list themselves, so a new list has to be added there as
// well.
struct entryList
{
    const char* name;
    QStringList logFilter::*list;
};

const entryList entryLists[] = {
    {"Devices", &logFilter::devices},
    {"Groups", &logFilter::groups},
    {"Processes", &logFilter::processes},
    {"Text", &logFilter::texts},
};

bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// Writes the word that commands read back: "true" switches a flag on, every other value counts as
// off.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Reads the first ten characters only, so "2024-01-05 13:30:00" gives midnight of 2024-01-05. Text
// that is no date gives an invalid value, which callers test with isValid().
QDateTime parseDate(const QString& text)
{
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    return QDateTime(date, QTime(0, 0));
}

// Takes the date from characters 0 to 9 and the time from 11 to 18, whatever character stands
// between them.
QDateTime parseDateTime(const QString& text)
{
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("hh:mm:ss"));
    // A valid date with an invalid time would otherwise become midnight of that day, and a
    // mistyped time would pass as a bound.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

bool isDateMode(int mode)
{
    return mode == logFilter::DateBefore || mode == logFilter::DateAfter || mode == logFilter::DaysBack
        || mode == logFilter::DateBetween;
}

// A settings block is read line by line; an entry with a line break in it
// would come back cut.
bool holdsLineBreak(const QString& entry)
{
    return entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r'));
}

// A list the block can write as one "set" line: no entry would be split
// or dropped when the line is read back.
bool survivesSetLine(const QStringList& list)
{
    for (const QString& entry : list) {
        if (entry.isEmpty() || entry.contains(QLatin1Char(';')))
            return false;
    }
    return true;
}
}

// The comparer is used without a null test, so one exists from the start and is later only
// replaced by another.
logFilter::logFilter()
    : comparer(new CompareDatesTimesExclusive)
{
}

logFilter::~logFilter() = default;

// Returns to the state in which no list, flag or date narrows anything. The lists must be empty
// before compileLists() runs, or the old matchers would be kept.
void logFilter::clear()
{
    daysBack = 0;
    firstDate = QDateTime();
    secondDate = QDateTime();
    dateMode = DateNone;
    levelAll = levelInfo = levelMinorWarning = levelMajorWarning = levelMinorAlarm = levelMajorAlarm = true;
    stateAll = stateOn = stateForceOn = stateOff = stateForceOff = stateAck = stateIgnore = stateLatched
        = stateUnknown = true;
    devices.clear();
    groups.clear();
    processes.clear();
    texts.clear();
    comparer.reset(new CompareDatesTimesExclusive);
    compileLists();
}

void logFilter::compileLists()
{
    const auto compile = [](const QStringList& list, compiledList& compiled) {
        // `compiled.source` shares the list's storage, so changing the list afterwards moves the
        // list to storage of its own. The same address and size therefore mean the same entries,
        // and the rebuild is skipped.
        if (compiled.source.constData() == list.constData() && compiled.source.size() == list.size())
            return;
        compiled.matchers.clear();
        compiled.matchers.reserve(size_t(list.size()));
        for (const QString& entry : list)
            compiled.matchers.emplace_back(entry);
        // Holding this share also keeps the old storage alive, so its address cannot turn up again
        // for different entries.
        compiled.source = list;
    };
    compile(devices, compiledDevices);
    compile(groups, compiledGroups);
    compile(processes, compiledProcesses);
    compile(texts, compiledTexts);
}

bool logFilter::listAccepts(const QStringList& list, const compiledList& compiled, const QString& value)
{
    if (list.isEmpty())
        return true;
    // The list was changed without compileLists(), so the matchers are not its own. Each entry is
    // read afresh, which gives the same answer at a higher cost.
    if (compiled.source.constData() != list.constData() || compiled.source.size() != list.size()) {
        for (const QString& entry : list) {
            if (filterEntryMatches(entry, value))
                return true;
        }
        return false;
    }
    // The value is folded once for all matchers, not once for each entry.
    const foldedText text(value);
    for (const filterEntryMatcher& matcher : compiled.matchers) {
        if (matcher.matches(text))
            return true;
    }
    return false;
}

// Brings the matchers up to date whatever the command's result; lists that did not change are
// skipped. False means the command was not recognised or could not be carried out.
bool logFilter::applyCommand(const QString& command)
{
    const bool applied = applyListOrFlagCommand(command);
    compileLists();
    return applied;
}

// Hands the command to the branch for its area: a list, State, Level, or Date and DateTime. A
// branch that recognises its area always returns, so no command reaches two of them.
bool logFilter::applyListOrFlagCommand(const QString& command)
{
    const decodeCaptionString parsed(command);
    if (!is(parsed.command, "Filter"))
        return false;
    const QString value = velk_fromBytes(parsed.value);
    const bool on = value == QLatin1String("true");

    if (parsed.subs == 0) {
        if (value != QLatin1String("Clear"))
            return false;
        clear();
        return true;
    }

    const char* area = parsed.sub[0];
    for (const entryList& entry : entryLists) {
        if (!is(area, entry.name))
            continue;
        QStringList& list = this->*entry.list;
        if (parsed.subs == 1) {
            if (value != QLatin1String("Clear"))
                return false;
            list.clear();
            return true;
        }
        const char* action = parsed.sub[1];
        if (is(action, "set") || is(action, "add")) {
            // "set" replaces the list with the pieces between semicolons, so "a; b;;c" gives a, b
            // and c. "add" takes the whole value as one entry, semicolons included.
            const QStringList entries = is(action, "set") ? value.split(QLatin1Char(';'), Qt::SkipEmptyParts)
                                                          : QStringList{value};
            // All pieces are tested before the list is touched, so a refused command leaves it as
            // it was. The trimmed form is tested because that is what gets stored: a line break at
            // either end is dropped anyway.
            for (const QString& piece : entries) {
                if (holdsLineBreak(piece.trimmed())) {
                    qDebug().noquote() << QLatin1String("logFilter::applyCommand() - refused Filter.")
                            + QLatin1String(entry.name) + QLatin1Char('.') + QLatin1String(action)
                            + QLatin1String(": an entry may not hold a line break");
                    return false;
                }
            }
            if (is(action, "set"))
                list.clear();
            list.append(entries);
            for (QString& item : list)
                item = item.trimmed();
            return true;
        }
        // Removes the first entry equal to the value, letter case included, and returns false when
        // there is none.
        if (is(action, "subtract"))
            return list.removeOne(value);
        return false;
    }

    if (is(area, "State")) {
        stateAll = false;
        const char* name = parsed.subs >= 2 ? parsed.sub[1] : "";
        if (is(name, "All")) {
            stateAll = on;
            // Switching "All" on sets each flag as well, so "Filter.State.All=true" followed by
            // "Filter.State.Off=false" hides that one state and keeps the others. Switching it off
            // leaves the single flags as they are.
            if (on) {
                for (const codeFlag& state : stateFlags)
                    this->*state.flag = true;
            }
            return true;
        }
        for (const codeFlag& state : stateFlags) {
            if (is(name, state.name)) {
                this->*state.flag = on;
                return true;
            }
        }
        return false;
    }

    if (is(area, "Level")) {
        levelAll = false;
        QByteArray name = parsed.subs >= 2 ? QByteArray(parsed.sub[1]) : QByteArray();
        // In "Filter.Level.Minor.Warning=false" the parts after "Filter" are Level, Minor and
        // Warning. The last two are joined to "Minor.Warning", the name in the table.
        if (parsed.subs == 3)
            name += QByteArray(".") + parsed.sub[2];
        if (name == "All") {
            levelAll = on;
            if (on) {
                for (const codeFlag& level : levelFlags)
                    this->*level.flag = true;
            }
            return true;
        }
        for (const codeFlag& level : levelFlags) {
            if (name == level.name) {
                this->*level.flag = on;
                return true;
            }
        }
        return false;
    }

    if (is(area, "Date") || is(area, "DateTime")) {
        if (parsed.subs == 1) {
            if (value != QLatin1String("Clear"))
                return false;
            // Only the mode is reset. The bounds stay, and a later "Between" without bounds can
            // take them up again.
            dateMode = DateNone;
            return true;
        }
        const QByteArray key = QByteArray(area) + '.' + parsed.sub[1];
        if (key == "Date.Before" || key == "Date.After") {
            dateMode = key == "Date.Before" ? DateBefore : DateAfter;
            firstDate = parseDate(value);
            return firstDate.isValid();
        }
        if (key == "DateTime.Before" || key == "DateTime.After") {
            dateMode = key == "DateTime.Before" ? DateTimeBefore : DateTimeAfter;
            firstDate = parseDateTime(value);
            return firstDate.isValid();
        }
        if (key == "Date.DaysBack") {
            dateMode = DaysBack;
            daysBack = value.toInt();
            return true;
        }
        if (key == "Date.Between" || key == "DateTime.Between") {
            const bool dates = key == "Date.Between";
            const int oldMode = dateMode;
            dateMode = dates ? DateBetween : DateTimeBetween;
            // The bounds are separated by "+", or by "&" when there is no "+". In "2024-01-05 +
            // 2024-01-09" the sign is at index 11, and simplified() strips the spaces left on both
            // halves.
            int split = value.indexOf(QLatin1Char('+'));
            if (split < 0)
                split = value.indexOf(QLatin1Char('&'));
            if (split < 0) {
                // Only the mode changes; without two bounds to keep it
                // would hide every row, and its settings line would not
                // read back.
                if (!firstDate.isValid() || !secondDate.isValid()) {
                    dateMode = oldMode;
                    return false;
                }
                return true;
            }
            const QString first = value.left(split).simplified();
            const QString second = value.mid(split + 1).simplified();
            firstDate = dates ? parseDate(first) : parseDateTime(first);
            secondDate = dates ? parseDate(second) : parseDateTime(second);
            return firstDate.isValid() && secondDate.isValid();
        }
        // One comparer serves both kinds of date test, so either key sets it for both.
        if (key == "Date.CompareMode" || key == "DateTime.CompareMode") {
            if (value == QLatin1String("Inclusive"))
                comparer.reset(new CompareDatesTimesInclusive);
            else if (value == QLatin1String("Exclusive"))
                comparer.reset(new CompareDatesTimesExclusive);
            else
                return false;
            return true;
        }
        return false;
    }
    return false;
}

// Answers "key=value" for a known key; for any other it returns false and leaves `reply` alone.
// Flags are reported as stored, even while "All" is on.
bool logFilter::queryValue(const QString& key, QString& reply) const
{
    const QString prefix = key + QLatin1Char('=');

    if (key == QLatin1String("Filter.State.All")) {
        reply = prefix + boolText(stateAll);
        return true;
    }
    for (const codeFlag& state : stateFlags) {
        if (key == QLatin1String("Filter.State.") + QLatin1String(state.name)) {
            reply = prefix + boolText(this->*state.flag);
            return true;
        }
    }
    if (key == QLatin1String("Filter.Level.All")) {
        reply = prefix + boolText(levelAll);
        return true;
    }
    for (const codeFlag& level : levelFlags) {
        if (key == QLatin1String("Filter.Level.") + QLatin1String(level.name)) {
            reply = prefix + boolText(this->*level.flag);
            return true;
        }
    }
    for (const entryList& entry : entryLists) {
        if (key == QLatin1String("Filter.") + QLatin1String(entry.name)) {
            reply = prefix + (this->*entry.list).join(QStringLiteral("; "));
            return true;
        }
    }

    // A bound is shown only under the key of the mode in force; under the other keys nothing
    // follows the "=".
    const auto bound = [&](int mode, const QDateTime& date, const QString& format) {
        return dateMode == mode ? date.toString(format) : QString();
    };
    if (key == QLatin1String("Filter.Date.Before")) {
        reply = prefix + bound(DateBefore, firstDate, dateFormat);
        return true;
    }
    if (key == QLatin1String("Filter.Date.After")) {
        reply = prefix + bound(DateAfter, firstDate, dateFormat);
        return true;
    }
    if (key == QLatin1String("Filter.DateTime.Before")) {
        reply = prefix + bound(DateTimeBefore, firstDate, dateTimeFormat);
        return true;
    }
    if (key == QLatin1String("Filter.DateTime.After")) {
        reply = prefix + bound(DateTimeAfter, firstDate, dateTimeFormat);
        return true;
    }
    if (key == QLatin1String("Filter.Date.Between")) {
        reply = prefix;
        if (dateMode == DateBetween)
            reply += firstDate.toString(dateFormat) + QLatin1String(" + ") + secondDate.toString(dateFormat);
        return true;
    }
    if (key == QLatin1String("Filter.DateTime.Between")) {
        reply = prefix;
        if (dateMode == DateTimeBetween)
            reply += firstDate.toString(dateTimeFormat) + QLatin1String(" + ") + secondDate.toString(dateTimeFormat);
        return true;
    }
    if (key == QLatin1String("Filter.Date.CompareMode") || key == QLatin1String("Filter.DateTime.CompareMode")) {
        reply = prefix + (comparer->isInclusive() ? QLatin1String("Inclusive") : QLatin1String("Exclusive"));
        return true;
    }
    if (key == QLatin1String("Filter.Date.DaysBack")) {
        reply = prefix + QString::number(daysBack);
        return true;
    }
    return false;
}

// Writes the filter as command lines, leaving out what has its default value, so a cleared filter
// adds nothing. The lines therefore need a cleared filter to be applied to: an exclusive
// comparison, for example, is not written and would not replace an inclusive one.
void logFilter::appendSettings(QString& reply) const
{
    for (const entryList& entry : entryLists) {
        const QStringList& list = this->*entry.list;
        const QString name = QLatin1String("Filter.") + QLatin1String(entry.name);
        if (survivesSetLine(list)) {
            const QString joined = list.join(QStringLiteral("; "));
            if (!joined.isEmpty())
                reply += name + QLatin1String(".set=") + joined + QLatin1Char('\n');
        } else {
            // An entry with ";" (or an empty one) would not come back from a
            // "set" line; one "add" line per entry keeps each as it is.
            reply += name + QLatin1String("=Clear\n");
            for (const QString& item : list)
                reply += name + QLatin1String(".add=") + item + QLatin1Char('\n');
        }
    }

    if (!stateAll) {
        reply += QLatin1String("Filter.State.All=false\n");
        for (const codeFlag& state : stateFlags)
            reply += QLatin1String("Filter.State.") + QLatin1String(state.name) + QLatin1Char('=')
                + boolText(this->*state.flag) + QLatin1Char('\n');
    }

    // Day modes write the day alone and the others the time as well, which is what parseDate() and
    // parseDateTime() read.
    const QString first = firstDate.toString(isDateMode(dateMode) ? dateFormat : dateTimeFormat);
    const QString second = secondDate.toString(isDateMode(dateMode) ? dateFormat : dateTimeFormat);
    switch (dateMode) {
    case DateBefore: reply += QLatin1String("Filter.Date.Before=") + first + QLatin1Char('\n'); break;
    case DateAfter: reply += QLatin1String("Filter.Date.After=") + first + QLatin1Char('\n'); break;
    case DateTimeBefore: reply += QLatin1String("Filter.DateTime.Before=") + first + QLatin1Char('\n'); break;
    case DateTimeAfter: reply += QLatin1String("Filter.DateTime.After=") + first + QLatin1Char('\n'); break;
    case DaysBack: reply += QLatin1String("Filter.Date.DaysBack=") + QString::number(daysBack) + QLatin1Char('\n'); break;
    case DateBetween:
        reply += QLatin1String("Filter.Date.Between=") + first + QLatin1String(" + ") + second + QLatin1Char('\n');
        break;
    case DateTimeBetween:
        reply += QLatin1String("Filter.DateTime.Between=") + first + QLatin1String(" + ") + second + QLatin1Char('\n');
        break;
    default: break;
    }

    if (comparer->isInclusive())
        reply += QLatin1String("Filter.Date.CompareMode=Inclusive\nFilter.DateTime.CompareMode=Inclusive\n");

    if (!levelAll) {
        reply += QLatin1String("Filter.Level.All=false\n");
        for (const codeFlag& level : levelFlags)
            reply += QLatin1String("Filter.Level.") + QLatin1String(level.name) + QLatin1Char('=')
                + boolText(this->*level.flag) + QLatin1Char('\n');
    }
}

// Joins one part for each active restriction with AND. `historical` chooses between the plain and
// the "current_" column names, and `textIndex` and `newest` matter only for a text list over the
// history on SQLite. A text part is added in every case, so the clause is never empty.
QString logFilter::whereClause(const QString& alias, bool historical, const QString& driver,
                               const QString& textIndex, int newest) const
{
    const auto qualified = [&alias](const char* column) {
        return alias.isEmpty() ? QString::fromLatin1(column) : alias + QLatin1Char('.') + QLatin1String(column);
    };
    // On SQLite a device, group or process list is first tested on the raw
    // column, which is cheap and answered by the index alone for the device,
    // so that lower() runs on few values. (Texts narrow by their own index.)
    const bool sqlite = driver == QLatin1String("QSQLITE");
    const auto listPart = [&driver, sqlite](const QString& column, const QStringList& list, bool prefilter = true) {
        QStringList terms;
        for (const QString& entry : list)
            terms.append(filterEntryCondition(column, entry, driver));
        const QString condition = QLatin1Char('(') + terms.join(QLatin1String(" OR ")) + QLatin1Char(')');
        // For the device entry "Rtr%" this gives (device_name GLOB '[Rr][Tt][Rr]*') AND
        // (LOWER(RTRIM(device_name)) LIKE LOWER('Rtr%')). The first test may pass too many rows,
        // so the second must stay. When an entry offers the first test no character to use, only
        // the exact condition is written.
        const QString first = sqlite && prefilter ? plainPrefilter(column, list) : QString();
        return first.isEmpty() ? condition : first + QLatin1String(" AND ") + condition;
    };
    const auto flagPart = [this](const QString& column, const codeFlag* flags, int count) {
        QStringList terms;
        for (int i = 0; i < count; ++i) {
            if (this->*flags[i].flag)
                terms.append(column + QLatin1Char('=') + QString::number(flags[i].code));
        }
        // With every flag off there is no term, and empty brackets are not valid SQL. Leaving the
        // part out would show every code, while matches() refuses them all in that case.
        if (terms.isEmpty())
            terms.append(column + QLatin1String("=-99"));
        return QLatin1Char('(') + terms.join(QLatin1String(" OR ")) + QLatin1Char(')');
    };

    QStringList parts;
    if (!devices.isEmpty())
        parts.append(listPart(qualified("device_name"), devices));
    if (!groups.isEmpty())
        parts.append(listPart(qualified("usergroup"), groups));
    if (!processes.isEmpty())
        parts.append(listPart(qualified("process_id"), processes));
    const QString textColumn = qualified(historical ? "text" : "current_text");
    if (!texts.isEmpty()) {
        // This exact test stays whatever the lookup below adds, since the index also selects rows
        // that no entry does.
        parts.append(listPart(textColumn, texts, false));
        if (historical && !textIndex.isEmpty() && sqlite) {
            // The whole filter again, on the rows the lookup joins.
            const QString conditions = newest == 0 ? QString() : whereClause(QStringLiteral("c"), true, driver).mid(6);
            // textIndexNewestCondition() is tried first, and the plain index lookup takes over
            // when it gives nothing. If an entry has no run of three characters to look up, that
            // is empty too and the text test above stands alone. The nested clause begins with
            // "WHERE ", the six characters that mid(6) removes.
            QString narrowed = textIndexNewestCondition(qualified("id"), textIndex, texts, conditions, newest);
            if (narrowed.isEmpty())
                narrowed = textIndexCondition(qualified("id"), textIndex, texts);
            if (!narrowed.isEmpty())
                parts.append(narrowed);
        }
    } else {
        parts.append(textColumn + QLatin1String("!=''"));
    }

    if (!stateAll)
        parts.append(flagPart(historical ? QStringLiteral("state") : QStringLiteral("current_state"), stateFlags,
                              int(std::size(stateFlags))));
    if (!levelAll)
        parts.append(flagPart(historical ? QStringLiteral("level") : QStringLiteral("current_level"), levelFlags,
                              int(std::size(levelFlags))));

    if (dateMode != DateNone) {
        // matches() asks the same comparer, so a change of compare mode reaches the SQL and the
        // in-memory test together.
        const QString before = comparer->beforeOperator();
        const QString after = comparer->afterOperator();
        const auto quoted = [](const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); };
        const QString firstDay = quoted(firstDate.toString(dateFormat));
        const QString secondDay = quoted(secondDate.toString(dateFormat));
        const QString firstMoment = quoted(firstDate.toString(dateTimeFormat));
        const QString secondMoment = quoted(secondDate.toString(dateTimeFormat));
        QString condition;
        switch (dateMode) {
        // DATE() drops the time of day: against the bound 2024-01-05, a row from 13:30 on that day
        // counts as equal to it, not as later.
        case DateBefore: condition = QLatin1String("DATE(date_time)") + before + firstDay; break;
        case DateAfter: condition = QLatin1String("DATE(date_time)") + after + firstDay; break;
        case DateTimeBefore: condition = QLatin1String("date_time") + before + firstMoment; break;
        case DateTimeAfter: condition = QLatin1String("date_time") + after + firstMoment; break;
        case DaysBack:
            condition = QLatin1String("DATE(date_time)") + after
                + quoted(oldestDay(QDate::currentDate()).toString(dateFormat));
            break;
        case DateBetween:
            // The first bound is the lower one and the second the upper; given in the other order,
            // they select no row.
            condition = QLatin1String("(DATE(date_time)") + after + firstDay + QLatin1String(") AND (DATE(date_time)")
                + before + secondDay + QLatin1Char(')');
            break;
        case DateTimeBetween:
            condition = QLatin1String("(date_time") + after + firstMoment + QLatin1String(") AND (date_time") + before
                + secondMoment + QLatin1Char(')');
            break;
        default: break;
        }
        if (!condition.isEmpty())
            parts.append(QLatin1Char('(') + condition + QLatin1Char(')'));
    }

    const QString joined = parts.join(QLatin1String(" AND "));
    return joined.isEmpty() ? joined : QLatin1String("WHERE ") + joined;
}

// The bound shared by the SQL and matches(). Seven days back from 2024-03-10 is 2024-03-03; a
// million days back would fall before year 1 and gives 0001-01-01 instead.
QDate logFilter::oldestDay(QDate today) const
{
    // Negated as a 64-bit count, since int cannot hold -INT_MIN.
    const QDate day = today.addDays(-qint64(daysBack));
    // The database compares the bound as text, which orders dates rightly for
    // four-digit years only; log dates have them, so the bound is held there.
    return qBound(QDate(1, 1, 1), day, QDate(9999, 12, 31));
}

// Tests one entry in memory, the integer codes before the texts, and stops at the first test that
// fails. Every list that holds anything must accept its value, while within a list one matching
// entry is enough.
bool logFilter::matches(const QDateTime& dateTime, int level, int state, const QString& device,
                        const QString& process, const QString& group, const QString& text) const
{
    // A code without a row in the table is refused, just as the SQL terms name only the listed
    // codes.
    const auto flagAccepts = [this](const codeFlag* flags, int count, int code) {
        for (int i = 0; i < count; ++i) {
            if (flags[i].code == code)
                return this->*flags[i].flag;
        }
        return false;
    };
    if (!stateAll && !flagAccepts(stateFlags, int(std::size(stateFlags)), state))
        return false;
    if (!levelAll && !flagAccepts(levelFlags, int(std::size(levelFlags)), level))
        return false;
    if ((!devices.isEmpty() && !listAccepts(devices, compiledDevices, device))
        || (!groups.isEmpty() && !listAccepts(groups, compiledGroups, group))
        || (!processes.isEmpty() && !listAccepts(processes, compiledProcesses, process))
        || (!texts.isEmpty() && !listAccepts(texts, compiledTexts, text)))
        return false;
    if (dateMode == DateNone)
        return true;

    const QDate day = dateTime.date();
    // Day modes compare the date part alone, as DATE() does in the clause; the others compare the
    // full moment.
    switch (dateMode) {
    case DateBefore: return comparer->isBeforeDate(day, firstDate.date());
    case DateAfter: return comparer->isAfterDate(day, firstDate.date());
    case DateTimeBefore: return comparer->isBefore(dateTime, firstDate);
    case DateTimeAfter: return comparer->isAfter(dateTime, firstDate);
    // Today is read anew on each call, so the bound moves on at midnight while the filter stays in
    // use, whereas a clause already built keeps its day.
    case DaysBack: return comparer->isAfterDate(day, oldestDay(QDate::currentDate()));
    case DateBetween:
        return comparer->isAfterDate(day, firstDate.date()) && comparer->isBeforeDate(day, secondDate.date());
    case DateTimeBetween: return comparer->isAfter(dateTime, firstDate) && comparer->isBefore(dateTime, secondDate);
    default: return true;
    }
}
