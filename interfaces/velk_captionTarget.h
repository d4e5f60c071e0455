#pragma once
// Every widget that takes caption commands implements this. A query is
// answered by rewriting the caller's string, so the command is a mutable
// reference.

#include <QObject>
#include <QString>

class velk_captionTarget
{
public:
    virtual ~velk_captionTarget() = default;
    virtual void setCaption(QString& command) = 0;
};

#define velk_captionTarget_iid "velk.captionTarget/1"
Q_DECLARE_INTERFACE(velk_captionTarget, velk_captionTarget_iid)

// Sends one command to any widget; false when the widget takes no commands.
inline bool velk_sendCaption(QObject* widget, QString& command)
{
    auto* target = qobject_cast<velk_captionTarget*>(widget);
    if (!target)
        return false;
    target->setCaption(command);
    return true;
}
