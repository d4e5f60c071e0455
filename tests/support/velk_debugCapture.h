#pragma once
// Collects the debug lines written while it lives: qDebug and friends, and
// the debugger output.

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

class velk_debugCapture
{
public:
    velk_debugCapture();
    ~velk_debugCapture();

    QStringList lines() const;
    bool contains(const QString& line) const { return lines().contains(line); }
    int count(const QString& line) const { return int(lines().count(line)); }
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void sink(const char* line);
    QtMessageHandler m_previous;
    void (*m_previousSink)(const char*);
};
