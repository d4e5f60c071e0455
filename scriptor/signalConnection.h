#pragma once
// Two record types the script control library exports for panels that list
// signal connections. No operation of the script control makes or reads them.

#include <QList>
#include <QString>

struct signalConnection
{
    signalConnection(const QString& sender, const QString& signal, const QString& receiver, const QString& slot,
                     const QString& arguments)
        : sender(sender), signal(signal), receiver(receiver), slot(slot), arguments(arguments)
    {
    }

    QString sender;
    QString signal;
    QString receiver;
    QString slot;
    QString arguments;
};

// A list of connections that deletes its items when autoDelete is on, as
// it clears itself and when it goes.
class signalConnectionRefList : public QList<signalConnection*>
{
public:
    signalConnectionRefList() = default;
    signalConnectionRefList(const signalConnectionRefList&) = delete;
    signalConnectionRefList& operator=(const signalConnectionRefList&) = delete;
    ~signalConnectionRefList() { clear(); }

    void setAutoDelete(bool on) { m_autoDelete = on; }
    bool autoDelete() const { return m_autoDelete; }
    void clear()
    {
        if (m_autoDelete)
            qDeleteAll(*this);
        QList<signalConnection*>::clear();
    }

private:
    bool m_autoDelete = false;
};
