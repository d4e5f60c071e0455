#pragma once
// The numbers the facility's log drivers, its log database and its comms
// client speak in. They cross process and file borders as plain integers, so
// the enums convert to and from int freely; where a number arrives from
// outside it may be none of these.

// A log entry's level, as the log database stores it and the log driver
// reports it. The filter's names are "Info", "Minor.Warning" ...; the list
// shows "Information", "Minor Warning" ...
enum logLevel {
    LevelInfo = 1,
    LevelMinorWarning = 2,
    LevelMajorWarning = 3,
    LevelMinorAlarm = 4,
    LevelMajorAlarm = 5,
};

// A log entry's state. The filter and the list name the same numbers
// differently: the filter by what the driver did, the list by what the
// operator sees.
enum logState {
    StateUnknown = -1,  // filter "Unknown"; list "?"
    StateOff = 0,       // filter "Off"; list "OK"
    StateOn = 1,        // filter "On"; list "Fail"
    StateForceOff = 2,  // filter "ForceOff"; list "Force OK"
    StateForceOn = 3,   // filter "ForceOn"; list "Force Fail"
    StateAck = 4,       // filter "Ack"; list "Ack."
    StateIgnore = 5,    // filter "Ignore"; list "Ignore"
    StateLatched = 6,   // filter "Latched"; list "Latched"
};

// The kind of device change on its way to a script; a script sees its name
// ("UNKNOWN", "ROUTER", "INFODRIVER", "GPI", "DATABASE") in the "type" field.
enum revertiveKind {
    KindUnknown = 0,
    KindRouter = 1,
    KindInfoDriver = 2,
    KindGpi = 3,
    KindDatabase = 4,
};

// Devices every facility has at a fixed number.
enum facilityDevice {
    // The navigation service: an information write "PA <instance>" (adjust)
    // or "PX <instance>" (execute) at a workstation's index asks it to open
    // that instance's panel on the workstation.
    NavigationDevice = 998,
};
