#pragma once
// The log control's display settings as one value. A default-built value is
// what a control just built shows, what "reset" restores and what
// "return=all" leaves out; the defaults are written here and nowhere else.

#include <QString>

struct logDisplaySettings
{
    bool showDateTime = true;
    bool showMsec = false;
    bool showGroup = true;
    bool showDevice = true;
    bool showLocation = false;
    bool showProcess = true;
    bool showState = true;
    bool showLevel = true;
    bool showText = true;
    bool notifyPressed = true;
    bool notifyChanged = true;
    bool showIfNoGroup = false;
    bool sortAscending = true;
    bool showSingleInstance = false;

    int widthDateTime = 200;
    int widthGroup = 100;
    int widthDevice = 100;
    int widthLocation = 100;
    int widthProcess = 100;
    int widthState = 50;
    int widthLevel = 100;

    int lineHeightMinimum = 0;
    int maxShow = 500;
    QString orderBy = QStringLiteral("Date & Time");
    int scrollMode = 0; // a chronicle::ScrollMode; Auto

    // The flags by their command words, in the order of "return=all"; each
    // has a query of its own except SortAscending.
    struct flag
    {
        const char* key;
        bool logDisplaySettings::*member;
    };
    static const flag flags[14];

    // The column widths, by the sub-key of "width".
    struct width
    {
        const char* name;
        int logDisplaySettings::*member;
    };
    static const width widths[7];
};
