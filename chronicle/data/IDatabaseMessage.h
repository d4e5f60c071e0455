#pragma once
// Receives the text of each failed database operation. Called on a worker
// thread: an implementation must not touch widgets there.

#include <QString>

class IDatabaseMessage
{
public:
    virtual ~IDatabaseMessage() = default;
    virtual void databaseMessage(const QString& text) = 0;
};
