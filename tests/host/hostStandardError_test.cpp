// The host's standard error: whole lines, in order, from any thread, held
// briefly and written out together.
#include "hostStandardError.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Standard error goes to a file while it lives, through the host's handler.
class capturedStandardError
{
public:
    // The order matters. Buffered text is flushed first so that it still goes to the old target,
    // and a copy of the old descriptor is kept before dup2 replaces it. The handler is installed
    // and started only when standard error already leads to the file.
    capturedStandardError()
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int file = open(m_dir.filePath(QStringLiteral("stderr")).toLocal8Bit().constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        // Standard error now holds the file open by itself, so this second descriptor is no longer
        // needed.
        close(file);
        m_previous = qInstallMessageHandler(hostStandardError::messageHandler);
        hostStandardError::start();
    }
    // finish() comes first, while standard error still leads to the file, so lines that are held
    // go there and not to the restored target. The temporary folder is a member and is removed
    // only after this body.
    ~capturedStandardError()
    {
        hostStandardError::finish();
        qInstallMessageHandler(m_previous);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    // Opens the file again by its path on each call, so it sees what has been written up to now
    // without moving the writer's position.
    QByteArray written() const
    {
        QFile file(m_dir.filePath(QStringLiteral("stderr")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Waits, with a deadline, until `line` has been written.
    bool waitFor(const QByteArray& line) const
    {
        QElapsedTimer clock;
        clock.start();
        while (!written().contains(line) && clock.elapsed() < 10000)
            QThread::msleep(1);
        // Reads once more after the loop, so a line that arrives just at the deadline still
        // counts.
        return written().contains(line);
    }

private:
    QTemporaryDir m_dir;
    int m_saved = -1;
    QtMessageHandler m_previous = nullptr;
};

TEST(hostStandardError, linesFromManyThreadsComeOutWholeAndInOrder)
{
    const int threads = 4;
    const int lines = 5000;
    QByteArray all;
    {
        capturedStandardError captured;
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([t] {
                for (int n = 0; n < lines; ++n) {
                    // Odd numbers go through the toolkit's handler and even ones through the
                    // debugger's entry, so the order within one thread also has to hold between
                    // the two ways in. Debugger text brings its own line break.
                    if (n % 2)
                        qDebug().noquote() << QStringLiteral("toolkit %1 %2").arg(t).arg(n);
                    else
                        hostStandardError::debuggerOutput(QStringLiteral("debugger %1 %2\n").arg(t).arg(n).toLatin1().constData());
                }
            });
        }
        for (std::thread& w : writers)
            w.join();
        // Writes out what is held before the file is read. The destructor calls finish() again, so
        // a second call must do no harm.
        hostStandardError::finish();
        all = captured.written();
    }
    const QList<QByteArray> written = all.split('\n');
    // 4 threads with 5000 lines give 20000 lines, and the break after the last one adds an empty
    // piece: 20001.
    ASSERT_EQ(written.size(), threads * lines + 1);
    EXPECT_TRUE(written.last().isEmpty());
    // The number expected next from each thread. Threads may mix freely, but each one's own
    // numbers must run 0, 1, 2 and so on, so a lost, doubled or swapped line fails at once.
    std::vector<int> next(threads, 0);
    for (int i = 0; i < threads * lines; ++i) {
        const QList<QByteArray> fields = written[i].split(' ');
        ASSERT_EQ(fields.size(), 3) << written[i].constData();
        const int t = fields[1].toInt();
        const int n = fields[2].toInt();
        ASSERT_EQ(fields[0], n % 2 ? QByteArray("toolkit") : QByteArray("debugger")) << written[i].constData();
        ASSERT_EQ(n, next[t]++) << written[i].constData();
    }
}

TEST(hostStandardError, whenLinesGoOut)
{
    capturedStandardError captured;
    // A debug line: shortly, without any further line or the end.
    qDebug().noquote() << QStringLiteral("first of a few");
    EXPECT_TRUE(captured.waitFor("first of a few\n"));
    // A failure: at once, after what came before it.
    qDebug().noquote() << QStringLiteral("before the failure");
    // With true as the second argument the line must be in the file when the call returns, so the
    // check below does not wait as the one above does.
    hostStandardError::writeLine(QStringLiteral("velk-panel-host: cannot open panel x"), true);
    EXPECT_TRUE(captured.written().endsWith("before the failure\nvelk-panel-host: cannot open panel x\n"));
    // After the end, each line as it comes.
    hostStandardError::finish();
    qDebug().noquote() << QStringLiteral("after the end");
    EXPECT_TRUE(captured.written().endsWith("after the end\n"));
}

// Every line in the bytes the toolkit's local 8-bit encoding gives it.
TEST(hostStandardError, linesKeepTheirLocalEncoding)
{
    // Covers a null and an empty text, characters of two, three and four bytes in UTF-8, half of a
    // surrogate pair, which has no valid encoding, and a line of 5000 characters for buffers of a
    // fixed size.
    const QString lines[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("plain"),
        QString::fromUtf8("Studio 2 \xc3\xa9t\xc3\xa9 \xe2\x82\xac 5 \xf0\x9f\x8e\xa4"),
        QString(QChar(0xd800)) + QStringLiteral(" a lone half of a pair"),
        QString(5000, QLatin1Char('x')),
    };
    capturedStandardError captured;
    QByteArray expected;
    for (const QString& line : lines) {
        qDebug().noquote() << line;
        hostStandardError::writeLine(line, false);
        // Each text was sent by both ways and so is expected twice. toLocal8Bit gives the expected
        // bytes, so the test does not depend on the locale it runs in.
        expected += line.toLocal8Bit() + '\n' + line.toLocal8Bit() + '\n';
    }
    hostStandardError::finish();
    EXPECT_EQ(captured.written(), expected);
}

}
