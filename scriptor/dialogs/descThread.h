#pragma once
// Reads the descriptions of the scripts that the script browser lists, so
// that the browser opens without reading every file first.
//
// Threads: the browser fills the queue and then starts the thread; run()
// takes the queue's entries under `lock`, reads the files and posts one
// descEvent per entry to the browser, which changes its list on its own
// thread. The thread touches nothing else. It ends when the queue is empty;
// the browser owns it and waits for it before it goes, so no event is
// posted to a browser that no longer exists.

#include "scriptFolders.h"

#include <QMutex>
#include <QThread>
#include <deque>

class descThread : public QThread
{
    Q_OBJECT

public:
    // Reports to `dialog`, which must outlive the thread's run.
    explicit descThread(QObject* dialog);
    ~descThread() override;

    void enqueue(const scriptEntry& script);

    // A script's description: its first line without the "#" when that line
    // starts with "#" (a line the Lua loader skips), else "No Description".
    static QString description(const QString& firstLine);

protected:
    void run() override;

private:
    bool takeNext(scriptEntry* script);

    QObject* const dialog;
    QMutex lock;
    std::deque<scriptEntry> queue; // guarded by lock
};
