/*
 * Holds the colour pairs and picks one by level first and state second. The constructor fills them
 * through setDefaults(), a caption then changes one half of one pair, and textColour() and
 * backgroundColour() both look up through pairFor(), so the two halves match when asked with the
 * same numbers. Nothing here notifies the entries; a new colour shows when they next paint.
 */
#include "logLbiColour.h"

#include "decodeCaptionString.h"
#include "velk_codes.h"
#include "velk_text.h"

#include <cstring>

namespace {
logLbiColour::Pair pair(const char* text, const char* background)
{
    return {QColor(QLatin1String(text)), QColor(QLatin1String(background))};
}

bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}
}

logLbiColour::logLbiColour()
{
    setDefaults();
}

logLbiColour::~logLbiColour() = default;

void logLbiColour::setDefaults()
{
    info = pair("black", "white");
    other = pair("darkGray", "white");
    minorWarningOk = pair("darkGreen", "white");
    minorWarningFail = pair("darkRed", "white");
    majorWarningOk = pair("green", "white");
    majorWarningFail = pair("red", "white");
    warningAck = pair("orange", "white");
    warningLatched = pair("#808000", "white");
    minorAlarmOk = pair("white", "darkGreen");
    minorAlarmFail = pair("white", "darkRed");
    majorAlarmOk = pair("white", "green");
    majorAlarmFail = pair("white", "red");
    alarmAck = pair("black", "orange");
    alarmLatched = pair("black", "#808000");
}

bool logLbiColour::setFromCaption(const QString& caption)
{
    if (caption.isEmpty())
        return false;
    const decodeCaptionString parsed(caption);
    if (!is(parsed.command, "colour"))
        return false;

    Pair* target = nullptr;
    const char* which = nullptr;
    // Two forms are read: a pair name and a half, such as "info", "text", or result, size, kind
    // and half, such as "fail", "major", "alarm", "background", which sets
    // majorAlarmFail.background. With three parts the last one is not read.
    if (parsed.subs == 2 || parsed.subs == 3) {
        if (is(parsed.sub[0], "info"))
            target = &info;
        else if (is(parsed.sub[0], "other"))
            target = &other;
        which = parsed.sub[1];
    } else if (parsed.subs == 4) {
        const char* result = parsed.sub[0];
        const char* size = parsed.sub[1];
        const char* kind = parsed.sub[2];
        const bool ok = is(result, "ok");
        const bool fail = is(result, "fail");
        const bool minor = is(size, "minor");
        const bool major = is(size, "major");
        const bool warning = is(kind, "warning");
        const bool alarm = is(kind, "alarm");
        // All three words must be known; otherwise target stays null and no colour changes, though
        // the caption still counts as handled.
        if ((ok || fail) && (minor || major) && (warning || alarm)) {
            if (warning)
                target = minor ? (ok ? &minorWarningOk : &minorWarningFail) : (ok ? &majorWarningOk : &majorWarningFail);
            else
                target = minor ? (ok ? &minorAlarmOk : &minorAlarmFail) : (ok ? &majorAlarmOk : &majorAlarmFail);
        }
        which = parsed.sub[3];
    }

    if (target) {
        const QColor colour(velk_fromBytes(parsed.value));
        // Both branches that can set target also assign which, so the initial null does not reach
        // strcmp().
        if (is(which, "text"))
            target->text = colour;
        else if (is(which, "background"))
            target->background = colour;
    }
    return true;
}

const logLbiColour::Pair& logLbiColour::pairFor(int state, int level) const
{
    if (level == LevelInfo)
        return info;
    // The range tests, like the warning test below, rely on the numeric order of the codes. A new
    // code inside the range but without its own case would end in one of the default branches.
    if (level < LevelMinorWarning || level > LevelMajorAlarm || state < StateOff || state > StateLatched)
        return other;

    const bool warning = level <= LevelMajorWarning;
    switch (state) {
    // Forced OK and ignored entries share the colours of plain OK.
    case StateOff:
    case StateForceOff:
    case StateIgnore:
        switch (level) {
        case LevelMinorWarning: return minorWarningOk;
        case LevelMajorWarning: return majorWarningOk;
        case LevelMinorAlarm: return minorAlarmOk;
        default: return majorAlarmOk;
        }
    case StateOn:
    case StateForceOn:
        switch (level) {
        case LevelMinorWarning: return minorWarningFail;
        case LevelMajorWarning: return majorWarningFail;
        case LevelMinorAlarm: return minorAlarmFail;
        default: return majorAlarmFail;
        }
    case StateAck:
        // Acknowledged and latched entries distinguish warning from alarm, but not minor from
        // major.
        return warning ? warningAck : alarmAck;
    default: // StateLatched
        return warning ? warningLatched : alarmLatched;
    }
}

QColor logLbiColour::textColour(int state, int level) const
{
    return pairFor(state, level).text;
}

QColor logLbiColour::backgroundColour(int state, int level) const
{
    return pairFor(state, level).background;
}
