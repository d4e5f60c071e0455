#pragma once
// The state of a log control, kept out of chronicle.h so that the database,
// queue and printing headers reach only the control's own sources (and its
// tests). Not part of the plug-in's interface.

#include "chronicle.h"

#include "logDisplaySettings.h"

#include <QString>
#include <memory>

class QTimer;
class logFilter;
class logFollow;
class logLbiColour;
class logLiveFeed;
class logLoading;
class logPrinting;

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

    // Filling the list from the log database, over the control's connection.
    std::unique_ptr<logLoading> load;
    QTimer* scrollTimer = nullptr; // a child of the control: following again after a pause
    std::unique_ptr<logFilter> entryFilter;
    std::unique_ptr<logLbiColour> colours;
    // Prints with the colour set above; holds "PrintPdf", which "reset" keeps.
    std::unique_ptr<logPrinting> printing;
    logFollow* follow = nullptr;                  // a child of the control: when following pauses (logFollow.h)
    // The log drivers' reports as they happen; made first and gone first.
    std::unique_ptr<logLiveFeed> live;
};
