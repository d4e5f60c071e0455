/*
 * Connects to the notify signal by its text signature, so widgets of classes unknown here can be
 * heard, and logs each text with its sender's object name.
 */
#include "hostNotifyLog.h"

#include <QDebug>

hostNotifyLog::hostNotifyLog(QObject* parent)
    : QObject(parent)
{
}

void hostNotifyLog::listen(QObject* widget)
{
    if (widget && widget->metaObject()->indexOfSignal("notify(QString&)") >= 0)
        connect(widget, SIGNAL(notify(QString&)), this, SLOT(notify(QString&)));
}

void hostNotifyLog::notify(QString& text)
{
    const QString name = sender() ? sender()->objectName() : QString();
    qDebug().noquote() << QStringLiteral("notify %1: %2").arg(name, text);
}
