#pragma once
// Writes every notification of a panel and its controls to the debug output,
// so that an operator running the host sees what the controls say.

#include <QObject>
#include <QWidgetList>

class hostNotifyLog : public QObject
{
    Q_OBJECT

public:
    explicit hostNotifyLog(QObject* parent = nullptr);

    // Listens to the widget's notify(QString&), when it has one.
    void listen(QObject* widget);

public slots:
    void notify(QString& text);
};
