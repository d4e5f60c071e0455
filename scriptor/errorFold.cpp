/*
 * Compares each line with the last one written and either prints it, counts it or flushes first;
 * the destructor flushes too.
 */
#include "errorFold.h"

#include <QDebug>

errorFold::errorFold(QObject* parent) : QObject(parent)
{
    m_window.setSingleShot(true);
    m_window.setInterval(windowMs);
    connect(&m_window, &QTimer::timeout, this, &errorFold::flush);
}

errorFold::~errorFold()
{
    flush();
}

void errorFold::write(const QString& line)
{
    if (line == m_line && m_written > 0) {
        // m_written counts the first line too: of eight equal lines, five are written and three
        // counted.
        if (m_written <= writtenRepeats) {
            ++m_written;
            qDebug().noquote() << line;
        } else {
            ++m_repeats;
        }
        return;
    }
    flush();
    m_line = line;
    m_written = 1;
    qDebug().noquote() << line;
    // Repeats never restart the timer, so a steady flood still reports every window.
    m_window.start();
}

void errorFold::flush()
{
    m_window.stop();
    if (m_repeats > 0)
        qDebug().noquote() << QStringLiteral("scriptor: last message repeated %1 times").arg(m_repeats);
    m_repeats = 0;
    m_written = 0;
    m_line.clear();
}
