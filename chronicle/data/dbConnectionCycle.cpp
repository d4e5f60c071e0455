#include "dbConnectionCycle.h"

#include "dbConnection.h"

dbConnectionCycle::dbConnectionCycle(dbConnection* connection)
    : m_connection(connection)
{
}

bool dbConnectionCycle::startStep()
{
    if (m_connection->isRunning())
        return false;
    if (attemptCount++ >= 3)
        return false;
    m_connection->start();
    return true;
}

dbConnectionCycle::Outcome dbConnectionCycle::pollStep()
{
    if (m_connection->openDatabase().isOpen()) {
        attemptCount = 0;
        return Open;
    }
    if (attemptCount < 4)
        return Retry;
    attemptCount = 0;
    return GiveUp;
}
