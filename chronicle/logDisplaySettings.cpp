/*
 * Ties the words used in commands to the members they set, as pointers to members, so that code
 * can reach a setting by its word in whichever logDisplaySettings value it has at hand.
 */
#include "logDisplaySettings.h"

// The size 14 is also in the class: a row too many does not compile, but a row too few leaves a
// last one with null pointers.
const logDisplaySettings::flag logDisplaySettings::flags[14] = {
    {"ShowDateTime", &logDisplaySettings::showDateTime},
    {"ShowMsec", &logDisplaySettings::showMsec},
    {"ShowGroup", &logDisplaySettings::showGroup},
    {"ShowDevice", &logDisplaySettings::showDevice},
    {"ShowLocation", &logDisplaySettings::showLocation},
    {"ShowProcess", &logDisplaySettings::showProcess},
    {"ShowState", &logDisplaySettings::showState},
    {"ShowLevel", &logDisplaySettings::showLevel},
    {"ShowText", &logDisplaySettings::showText},
    {"notify.pressed", &logDisplaySettings::notifyPressed},
    {"notify.changed", &logDisplaySettings::notifyChanged},
    {"ShowIfNoGroup", &logDisplaySettings::showIfNoGroup},
    {"SortAscending", &logDisplaySettings::sortAscending},
    {"ShowSingleInstance", &logDisplaySettings::showSingleInstance},
};

// For example, widths[5] leads from "state" to widthState, 50 by default.
const logDisplaySettings::width logDisplaySettings::widths[7] = {
    {"dateTime", &logDisplaySettings::widthDateTime}, {"group", &logDisplaySettings::widthGroup},
    {"device", &logDisplaySettings::widthDevice},     {"location", &logDisplaySettings::widthLocation},
    {"process", &logDisplaySettings::widthProcess},   {"state", &logDisplaySettings::widthState},
    {"level", &logDisplaySettings::widthLevel},
};
