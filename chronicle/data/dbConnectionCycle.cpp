/*
 * Drives a connection worker from its owner's polling: startStep() begins and counts attempts, and
 * pollStep() judges the result and resets the count once the cycle ends.
 */
#include "dbConnectionCycle.h"

#include "dbConnection.h"

#include <QDebug>

dbConnectionCycle::dbConnectionCycle(dbConnection* connection)
    : m_connection(connection)
{
}

bool dbConnectionCycle::startStep()
{
    if (m_connection->isRunning())
        return false;
    // The count rises even on a refusal: three calls start attempts and leave 3, the fourth starts
    // none and leaves 4, which makes pollStep() give up.
    if (attemptCount++ >= 3)
        return false;
    m_startedMain = m_connection->mainSettings;
    m_startedReserve = m_connection->reserveSettings;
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

bool dbConnectionCycle::openWithCurrentSettings() const
{
    return m_connection->openDatabase().isOpen() && m_startedMain == m_connection->mainSettings
        && m_startedReserve == m_connection->reserveSettings;
}

void tearDownConnection(std::unique_ptr<dbConnection>& connection)
{
    qDebug().noquote() << QStringLiteral("stop the connection thread");
    // Must precede wait(), which would otherwise last as long as the attempt in progress.
    connection->terminate();
    qDebug().noquote() << QStringLiteral("wait for connection thread to terminate");
    connection->wait();
    qDebug().noquote() << QStringLiteral("delete connection object");
    connection.reset();
}
