#pragma once
// Presses buttons of the host's windows one after another, as an operator
// would: for demonstrations and for runs without anyone at the panel
// (--press). A button is found by its object name in any window of the
// host, popups included, when its turn comes.

#include <QObject>
#include <QStringList>
#include <QTimer>

class hostPresses : public QObject
{
    Q_OBJECT

public:
    // The first press comes `intervalMs` after start(), each further one as long after the last.
    hostPresses(const QStringList& names, int intervalMs, QObject* parent = nullptr);

    void start();

private:
    void pressNext();

    QStringList m_names;
    QTimer m_timer;
};
