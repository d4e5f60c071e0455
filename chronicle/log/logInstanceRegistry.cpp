/*
 * Keeps the live log controls in a map under consecutive numbers, so callers can hold a number
 * instead of a pointer; a number that is not registered finds null.
 */
#include "logInstanceRegistry.h"

#include "velk_threadCheck.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QObject>
#include <mutex>

namespace {
struct registry
{
    QMap<int, QObject*> controls;
    int nextId = 0;
};

std::mutex lock;
registry* instances = nullptr; // under `lock`
}

int logInstanceRegistry::enter(QObject* control)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!instances)
        instances = new registry;
    const int id = instances->nextId++;
    instances->controls.insert(id, control);
    return id;
}

void logInstanceRegistry::leave(int instanceId)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!instances)
        return;
    instances->controls.remove(instanceId);
    if (instances->controls.isEmpty()) {
        delete instances;
        instances = nullptr;
    }
}

QObject* logInstanceRegistry::find(int instanceId)
{
    std::lock_guard<std::mutex> guard(lock);
    return instances ? instances->controls.value(instanceId, nullptr) : nullptr;
}

bool logInstanceRegistry::postTo(int instanceId, QEvent* event)
{
    std::unique_lock<std::mutex> guard(lock);
    QObject* control = instances ? instances->controls.value(instanceId, nullptr) : nullptr;
    if (!control) {
        // The lock is released before the delete so that the event's destructor runs outside it;
        // the mutex is not recursive, and a destructor that came back into this class would
        // otherwise block for good.
        guard.unlock();
        delete event;
        return false;
    }
    // Marked before posting, because after postEvent() the queue owns the event and it must not be
    // touched here again.
    velk_handOver(event);
    QCoreApplication::postEvent(control, event);
    return true;
}

int logInstanceRegistry::count()
{
    std::lock_guard<std::mutex> guard(lock);
    return instances ? int(instances->controls.size()) : 0;
}
