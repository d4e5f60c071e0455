#pragma once
// A facility of a test's own: CC_ROOT names a scratch folder and CC_SYSTEM the
// system given, its config/ folder made, for as long as it lives; the two
// variables are as they were once it is gone.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class velk_scratchFacility
{
public:
    explicit velk_scratchFacility(const char* system = "facility")
        : m_oldRoot(qgetenv("CC_ROOT")), m_oldSystem(qgetenv("CC_SYSTEM"))
    {
        qputenv("CC_ROOT", QFile::encodeName(m_root.path()));
        qputenv("CC_SYSTEM", system);
        m_made = m_root.isValid() && QDir().mkpath(m_root.path() + QLatin1Char('/') + QLatin1String(system) + "/config");
    }
    ~velk_scratchFacility()
    {
        qputenv("CC_ROOT", m_oldRoot);
        qputenv("CC_SYSTEM", m_oldSystem);
    }
    velk_scratchFacility(const velk_scratchFacility&) = delete;
    velk_scratchFacility& operator=(const velk_scratchFacility&) = delete;

    // Whether the folder and its config/ are there.
    bool isValid() const { return m_made; }
    QString path() const { return m_root.path(); }
    QString filePath(const QString& name) const { return m_root.filePath(name); }

private:
    QTemporaryDir m_root;
    QByteArray m_oldRoot;
    QByteArray m_oldSystem;
    bool m_made = false;
};
