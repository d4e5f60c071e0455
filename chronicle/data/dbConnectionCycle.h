#pragma once
// The owner's side of connecting: at most three attempts per cycle, polled
// by the owner's timer, then give up. The same in every database control.

#include "dbConnectionSettings.h"

#include <memory>

class dbConnection;

class dbConnectionCycle
{
public:
    explicit dbConnectionCycle(dbConnection* connection);

    // Starts an attempt when the worker is idle and fewer than three were
    // started in this cycle; true when it started one.
    bool startStep();

    enum Outcome {
        Open,   // the connection is open; the cycle starts again next time
        Retry,  // not open yet: run startStep again and keep polling
        GiveUp  // report lastErrorText(); the cycle starts again next time
    };
    Outcome pollStep();

    // Whether the connection is open and was made with the settings as they
    // are now. One that an attempt opened with the settings from before a
    // change (the change came while it ran) is not.
    bool openWithCurrentSettings() const;

    int attemptCount = 0;

private:
    dbConnection* m_connection;
    // The settings of the latest attempt this cycle started.
    dbConnectionSettings m_startedMain;
    dbConnectionSettings m_startedReserve;
};

// The owner's teardown, in this order: "stop the connection thread",
// abandon the attempt in progress, "wait for connection thread to
// terminate", wait for the thread, "delete connection object", delete the
// worker. The owner stops whoever borrows the connection first.
void tearDownConnection(std::unique_ptr<dbConnection>& connection);
