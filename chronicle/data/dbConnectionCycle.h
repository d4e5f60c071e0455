#pragma once
// The owner's side of connecting: at most three attempts per cycle, polled
// by the owner's timer, then give up. The same in every database control.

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

    int attemptCount = 0;

private:
    dbConnection* m_connection;
};
