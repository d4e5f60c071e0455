#pragma once
// The colour set of the log entries: 14 pairs of text and background colour,
// chosen by level and state, changed by "colour" caption commands.

#include <QColor>
#include <QString>

class logLbiColour
{
public:
    logLbiColour();
    virtual ~logLbiColour();

    void setDefaults();
    // True when the caption's command word is "colour", whether or not a
    // colour changed.
    bool setFromCaption(const QString& caption);

    // By a logState and a logLevel (velk_codes.h); other numbers get `other`.
    QColor textColour(int state, int level) const;
    QColor backgroundColour(int state, int level) const;

    struct Pair
    {
        QColor text;
        QColor background;
    };

    Pair info;
    Pair other;
    Pair minorWarningOk;
    Pair minorWarningFail;
    Pair majorWarningOk;
    Pair majorWarningFail;
    Pair warningAck;
    Pair warningLatched;
    Pair minorAlarmOk;
    Pair minorAlarmFail;
    Pair majorAlarmOk;
    Pair majorAlarmFail;
    Pair alarmAck;
    Pair alarmLatched;

private:
    const Pair& pairFor(int state, int level) const;
};
