#pragma once
// The command line of the panel host.

#include <QString>
#include <QStringList>

struct velk_hostOptions
{
    int quitAfter = -1;  // milliseconds; negative: run until the window closes
    QString screenshot;  // PNG written just before the host quits; empty: none
    QString panel;       // a panel file or folder, as PanelCore::create takes it
    bool design = false; // controls offer their edit dialogs, the window saves the panel file
    QStringList presses; // buttons to press once the panel is open, in order, by object name
    bool help = false;
    bool paths = false;  // say where the host finds its files, then quit
    bool debug = false;  // the debug output goes to standard error (hostDebugLog.h)
};

// Reads the arguments after the program name. On failure returns false and
// puts what is wrong in *error.
bool velk_parseHostArguments(const QStringList& arguments, velk_hostOptions* options, QString* error);

// The one-line usage text.
QString velk_hostUsage();
