/*
 * Passes each call on to the process's one worker, which does the locking. Construction registers
 * the queue there and receives its number; destruction signs it off before emptying the lists.
 */
#include "logQueue.h"

#include "logQueueWorker.h"

logQueue::logQueue(int ownerId)
    : m_ownerId(ownerId)
{
    logQueueWorker::debug("log queue constructor called");
    m_worker = logQueueWorker::enter(this, &m_queueNumber);
}

logQueue::~logQueue()
{
    logQueueWorker::debug("log queue destructor called");
    // After this the worker neither fires nor holds anything of this queue.
    logQueueWorker::leave(m_worker, this);
    m_worker = nullptr;
    // No lock is needed here: the worker has already removed this queue from its map.
    outbound.clear();
    inbound.clear();
    logQueueWorker::debug("log queue destructor finished");
}

void logQueue::setCallback(callbackFunction callback)
{
    m_worker->setCallback(this, std::move(callback));
}

void logQueue::add(std::unique_ptr<velk_queued_revertive> report)
{
    m_worker->add(this, std::move(report));
}

void logQueue::setCapacity(int capacity)
{
    m_worker->setCapacity(this, capacity);
}
