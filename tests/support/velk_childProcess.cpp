/*
 * Runs other programs for the tests and gathers what they print, either in the background or in
 * one blocking call. In the background, start() joins the program's stdout and stderr in one pipe,
 * and a reader thread moves the data into m_output under m_lock until readOutput() takes it.
 * velk_runProgram() needs no thread: it polls separate pipes itself until the program ends or time
 * runs out. Both start programs through spawn(). A process id is valid only until it has been
 * reaped, so waitForFinished() clears m_pid at that point.
 */
#include "velk_childProcess.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
// The current environment with `changes` ("NAME=value") applied.
std::vector<std::string> environmentWith(const QStringList& changes)
{
    // Keyed by name, so a change replaces the inherited entry: "A=1" changed by "A=2" leaves only
    // "A=2".
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        variables[text.substr(0, text.find('='))] = text;
    }
    for (const QString& change : changes) {
        const std::string text = change.toStdString();
        variables[text.substr(0, text.find('='))] = text;
    }
    std::vector<std::string> result;
    for (const auto& variable : variables)
        result.push_back(variable.second);
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    // The pointers lead into the strings of `texts`, which must stay alive and unchanged while
    // they are used. The null at the end is what exec needs to find the end of the list.
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(&text[0]);
    result.push_back(nullptr);
    return result;
}

// Spawns with stdin from /dev/null, stdout to `out` and stderr to `err`
// (-1: /dev/null for stdout, inherited for stderr). -1 when it failed.
pid_t spawn(const QString& program, const QStringList& arguments, const QStringList& environment, int out, int err)
{
    std::vector<std::string> argumentTexts{QFile::encodeName(program).toStdString()};
    for (const QString& argument : arguments)
        argumentTexts.push_back(argument.toLocal8Bit().toStdString());
    std::vector<std::string> environmentTexts = environmentWith(environment);
    // Both lists are built before the fork, because allocating memory in the child could hang on a
    // lock held by a thread that no longer exists there.
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<char*> envp = pointers(environmentTexts);

    // Tells the parent whether the program runs: closed by the exec, or
    // written the exec's error.
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only system calls from here: the other threads of the test are gone.
        // A test that ends abruptly takes its programs with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // dup2 makes copies without the close-on-exec flag: 0, 1 and 2 stay open in the program,
        // while the descriptors they came from close.
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, 0);
        ::dup2(out >= 0 ? out : nothing, 1);
        if (err >= 0)
            ::dup2(err, 2);
        ::execvpe(argv[0], argv.data(), envp.data());
        // Saved at once, since the write may change errno.
        const int error = errno;
        (void)!::write(status[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(status[1]);
    int error = 0;
    // Blocks until the exec has succeeded or failed. Success closes the pipe and the read gives 0,
    // failure delivers a whole int. The parent's own write end has to be closed before this, or
    // the end would never come.
    const bool execFailed = pid > 0 && ::read(status[0], &error, sizeof error) == ssize_t(sizeof error);
    ::close(status[0]);
    if (pid < 0)
        return -1;
    // The child has already exited with 127, and waiting for it here leaves no zombie behind.
    if (execFailed) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Reaps `pid` once it has ended, within `ms`; its wait status in *status.
bool reap(pid_t pid, int ms, int* status)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Tried before the clock is looked at, so even 0 ms gives one attempt.
        const pid_t done = ::waitpid(pid, status, WNOHANG);
        // An error other than EINTR, such as no such child, ends the wait at once with false.
        if (done == pid || (done < 0 && errno != EINTR))
            return done == pid;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int exitCodeOf(int status)
{
    // A program ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

velk_childProcess::~velk_childProcess()
{
    // The program is ended first and the reader stopped after it. The join has to come before the
    // members go, because the thread uses m_output and m_lock, and destroying a joinable
    // std::thread ends the process.
    if (m_pid > 0) {
        kill();
        waitForFinished(10000);
    }
    m_stopReading.store(true);
    if (m_reader.joinable())
        m_reader.join();
}

bool velk_childProcess::start(const QString& program, const QStringList& arguments, const QStringList& environment)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    m_exitCode = -1;
    m_stopReading.store(false);
    m_readerDone.store(false);
    // Both streams share one pipe. The parent closes its own write end right after, so that the
    // reader sees the end once the last writer is gone.
    m_pid = spawn(program, arguments, environment, ends[1], ends[1]);
    ::close(ends[1]);
    if (m_pid < 0) {
        ::close(ends[0]);
        return false;
    }
    // Copied into the thread, which from here on owns the read end and closes it.
    const int readEnd = ends[0];
    m_reader = std::thread([this, readEnd] {
        char buffer[4096];
        while (!m_stopReading.load()) {
            pollfd ready{readEnd, POLLIN, 0};
            // The 50 ms limit lets the loop notice m_stopReading even if a program started by the
            // child holds the pipe open without writing.
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            // Held only for the append and not while waiting for data, so readOutput() is not held
            // up by a silent program.
            std::lock_guard<std::mutex> guard(m_lock);
            m_output.append(buffer, int(got));
        }
        ::close(readEnd);
        m_readerDone.store(true);
    });
    return true;
}

QByteArray velk_childProcess::readOutput()
{
    std::lock_guard<std::mutex> guard(m_lock);
    QByteArray taken;
    // The swap leaves m_output empty, so each call returns only what came since the last one.
    taken.swap(m_output);
    return taken;
}

void velk_childProcess::terminate()
{
    // The check matters: kill() with -1 would signal every process it may reach, and with 0 the
    // test's own group.
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
}

void velk_childProcess::kill()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

bool velk_childProcess::waitForFinished(int ms)
{
    // Nothing running counts as finished, also when no program was ever started.
    if (m_pid <= 0)
        return true;
    int status = 0;
    // On a timeout m_pid stays set, so the caller can wait again or call kill().
    if (!reap(m_pid, ms, &status))
        return false;
    // Once reaped, the number may be given to another process and must not be signalled any more.
    m_pid = -1;
    m_exitCode = exitCodeOf(status);
    // The output ends with the program, unless a program it started keeps
    // it open: a short wait for the rest.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!m_readerDone.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

int velk_runProgram(const QString& program, const QStringList& arguments, int ms, QByteArray* output,
                    QByteArray* errors)
{
    // -1 marks a stream nobody asked for. spawn() then sends stdout to /dev/null and leaves stderr
    // inherited.
    int outEnds[2] = {-1, -1};
    int errEnds[2] = {-1, -1};
    if ((output && ::pipe2(outEnds, O_CLOEXEC) != 0) || (errors && ::pipe2(errEnds, O_CLOEXEC) != 0))
        return -1;
    const pid_t pid = spawn(program, arguments, {}, outEnds[1], errEnds[1]);
    // The write ends must be closed here, or the reads below would never see the end of the
    // output.
    for (int end : {outEnds[1], errEnds[1]})
        if (end >= 0)
            ::close(end);
    // Reads both until the program ends (then what is left) or time runs out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int open[2] = {outEnds[0], errEnds[0]};
    QByteArray* into[2] = {output, errors};
    int status = 0;
    bool ended = false;
    bool drained = false;
    while (pid > 0 && !drained && std::chrono::steady_clock::now() < until) {
        // Not called again after it succeeded: the process is gone by then, and its status has to
        // be kept.
        if (!ended)
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
        pollfd fds[2];
        int count = 0;
        // Maps a poll slot back to its stream. If only stderr is open, slot 0 holds which[0] = 1.
        int which[2];
        for (int i = 0; i < 2; ++i) {
            if (open[i] >= 0) {
                fds[count] = {open[i], POLLIN, 0};
                which[count++] = i;
            }
        }
        // Once it ended, a program it started may hold the output open: only what is there.
        if (count == 0) {
            // Both pipes can be closed while the program still runs, so the loop then just waits
            // for its end.
            drained = ended;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // While the program runs, 20 ms at most pass before its state is checked again. After its
        // end the poll does not wait, and nothing ready means all is read.
        if (::poll(fds, nfds_t(count), ended ? 0 : 20) <= 0) {
            drained = ended;
            continue;
        }
        for (int k = 0; k < count; ++k) {
            // Any event leads to a read, also a hang-up without data, which then returns 0 and
            // closes the stream.
            if (!fds[k].revents)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[which[k]]->append(buffer, int(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(open[which[k]]);
                open[which[k]] = -1;
            }
        }
    }
    for (int end : open)
        if (end >= 0)
            ::close(end);
    if (pid <= 0)
        return -1;
    if (ended)
        return exitCodeOf(status);
    // Still running here means time is up, so `left` is normally cut to 0 and reap() takes one
    // last look before the program is killed.
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    if (!reap(pid, left > 0 ? left : 0, &status)) {
        ::kill(pid, SIGKILL);
        // Collects the killed program as well. The result is -1, and what was read until then
        // stays in the caller's buffers.
        reap(pid, 10000, &status);
        return -1;
    }
    return exitCodeOf(status);
}
