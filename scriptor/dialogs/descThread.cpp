#include "descThread.h"

#include "descEvent.h"
#include "velk_text.h"
#include "velk_threadCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

descThread::descThread(QObject* dialog)
    : dialog(dialog)
{
}

descThread::~descThread()
{
    wait();
    // The thread's last use of this object came before its end.
    velk_takeOver(this);
}

void descThread::enqueue(const scriptEntry& script)
{
    QMutexLocker locker(&lock);
    queue.push_back(script);
}

bool descThread::takeNext(scriptEntry* script)
{
    QMutexLocker locker(&lock);
    if (queue.empty())
        return false;
    *script = std::move(queue.front());
    queue.pop_front();
    return true;
}

QString descThread::description(const QString& firstLine)
{
    if (firstLine.startsWith(QLatin1Char('#')))
        return firstLine.mid(1);
    return QStringLiteral("No Description");
}

void descThread::run()
{
    scriptEntry script;
    while (takeNext(&script)) {
        qDebug().noquote() << QStringLiteral("descThread::run Load FileDescription:%1").arg(script.file);
        QFile file(script.file);
        QString line;
        if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
            QByteArray bytes = file.readLine();
            while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                bytes.chop(1);
            line = velk_fromBytes(bytes);
            qDebug().noquote() << QStringLiteral("descThread::run FileDescription:%1").arg(line);
        }
        file.close();
        auto* event = new descEvent(script.shownPath, description(line));
        velk_handOver(event);
        QCoreApplication::postEvent(dialog, event);
    }
    velk_handOver(this);
}
