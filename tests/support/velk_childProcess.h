#pragma once
// A program that a test starts: the facility service, the broker's and the
// MariaDB servers' scripts. Started with fork and exec, not QProcess:
// QProcess runs the new program's first steps on the test's own memory
// (vfork), which the thread checks' bookkeeping does not survive, so every
// check after it in the test would be wrong. A program ends with the test
// that started it, also when the test ends abruptly.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <sys/types.h>
#include <thread>

class velk_childProcess
{
public:
    velk_childProcess() = default;
    // Kills and reaps a program still running.
    ~velk_childProcess();
    velk_childProcess(const velk_childProcess&) = delete;
    velk_childProcess& operator=(const velk_childProcess&) = delete;

    // Starts `program` with `arguments`; each "NAME=value" of `environment`
    // replaces or adds a variable. Its standard output and error are kept,
    // together, for readOutput(); its input is empty.
    bool start(const QString& program, const QStringList& arguments, const QStringList& environment = {});
    // What the program wrote since the last call; never waits.
    QByteArray readOutput();
    void terminate();
    void kill();
    // True once the program has ended, within `ms` milliseconds.
    bool waitForFinished(int ms);
    // The exit code once it ended by itself; -1 when it was ended by a signal.
    int exitCode() const { return m_exitCode; }
    // Its process id while it runs; -1 before.
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_exitCode = -1;
    std::thread m_reader;  // drains the output, so the program never blocks on it
    std::atomic<bool> m_stopReading{false};
    std::atomic<bool> m_readerDone{false};
    std::mutex m_lock;
    QByteArray m_output;   // under m_lock
};

// Runs a program to its end, within `ms` milliseconds (killed after that).
// Its exit code, or -1 when it did not end by itself in time. Its standard
// output goes into *output (discarded when null), its standard error into
// *errors (the test's own standard error when null).
int velk_runProgram(const QString& program, const QStringList& arguments, int ms, QByteArray* output = nullptr,
                    QByteArray* errors = nullptr);
