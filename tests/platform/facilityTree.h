#pragma once
// A facility tree of its own for one test: CC_ROOT and CC_SYSTEM point into a
// temporary folder while it lives, and come back afterwards.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class facilityTree
{
public:
    facilityTree();
    ~facilityTree();

    // Writes config/<name> below the facility.
    void writeConfig(const QString& name, const QByteArray& content);
    void removeConfig(const QString& name);
    QString configPath(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldRoot;
    QByteArray m_oldSystem;
};
