/*
 * Redirects the facility named by the environment to a temporary folder for the life of one
 * object, and lets a test put files into its config folder and take them out again.
 */
#include "facilityTree.h"

#include <QDir>
#include <QFile>

facilityTree::facilityTree()
    : m_oldRoot(qgetenv("CC_ROOT"))
    , m_oldSystem(qgetenv("CC_SYSTEM"))
{
    // The folder has to exist before writeConfig, because opening a file does not create missing
    // directories.
    QDir(m_dir.path()).mkpath(QStringLiteral("site/config"));
    qputenv("CC_ROOT", QFile::encodeName(m_dir.path()));
    qputenv("CC_SYSTEM", "site");
}

facilityTree::~facilityTree()
{
    qputenv("CC_ROOT", m_oldRoot);
    qputenv("CC_SYSTEM", m_oldSystem);
}

QString facilityTree::configPath(const QString& name) const
{
    return m_dir.path() + QStringLiteral("/site/config/") + name;
}

void facilityTree::writeConfig(const QString& name, const QByteArray& content)
{
    QFile file(configPath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

void facilityTree::removeConfig(const QString& name)
{
    QFile::remove(configPath(name));
}
