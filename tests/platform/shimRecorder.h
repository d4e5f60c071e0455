/*
 * Turns each comms callback into one line of space-separated text, such as "router 10 3 5", and
 * stores it together with the id of the thread it came on. The overrides run on the caller's
 * thread and the tests read from their own, so one mutex guards both stores and readers get
 * copies.
 */
#pragma once
// A comms callback that writes down every call it gets, as text, with the
// thread it arrived on.

#include "velk_shim_loader.h"

#include <QMutex>
#include <QStringList>
#include <set>
#include <thread>

class shimRecorder : public IccClientCallback
{
public:
    void cccInfoRevertive(int device, int index, const char* text) override
    {
        // The text goes in last, so a "%1" inside it is not taken for a placeholder.
        add(QStringLiteral("info %1 %2 %3").arg(device).arg(index).arg(QString::fromLatin1(text)));
    }
    void cccRtrRevertive(int device, int index, int source) override
    {
        add(QStringLiteral("router %1 %2 %3").arg(device).arg(index).arg(source));
    }
    void cccGpiRevertive(int device, int index, bool state) override
    {
        add(QStringLiteral("gpi %1 %2 %3").arg(device).arg(index).arg(state ? 1 : 0));
    }
    void cccDatabaseChange(int device, int index, int database) override
    {
        add(QStringLiteral("database %1 %2 %3").arg(device).arg(index).arg(database));
    }

    QStringList events() const
    {
        QMutexLocker lock(&m_lock);
        return m_events;
    }
    std::set<std::thread::id> threads() const
    {
        QMutexLocker lock(&m_lock);
        return m_threads;
    }
    // Forgets the events but keeps the thread ids.
    void clear()
    {
        QMutexLocker lock(&m_lock);
        m_events.clear();
    }

private:
    void add(const QString& event)
    {
        QMutexLocker lock(&m_lock);
        m_events.append(event);
        m_threads.insert(std::this_thread::get_id());
    }

    mutable QMutex m_lock;
    QStringList m_events;
    std::set<std::thread::id> m_threads;
};
