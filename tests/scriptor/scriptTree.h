#pragma once
// A facility of its own for one test, with a panels folder to put scripts
// in: CC_ROOT and CC_SYSTEM point into a temporary folder, and the current
// folder is the panels folder (as in the host), while it lives.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class scriptTree
{
public:
    scriptTree()
        : oldRoot(qgetenv("CC_ROOT"))
        , oldSystem(qgetenv("CC_SYSTEM"))
        , oldCurrent(QDir::currentPath())
    {
        QDir(dir.path()).mkpath(QStringLiteral("site/panels"));
        QDir(dir.path()).mkpath(QStringLiteral("site/config"));
        qputenv("CC_ROOT", QFile::encodeName(dir.path()));
        qputenv("CC_SYSTEM", "site");
        QDir::setCurrent(panels());
    }
    ~scriptTree()
    {
        QDir::setCurrent(oldCurrent);
        qputenv("CC_ROOT", oldRoot);
        qputenv("CC_SYSTEM", oldSystem);
    }

    QString root() const { return dir.path() + QStringLiteral("/site"); }
    QString panels() const { return root() + QStringLiteral("/panels"); }

    // Writes `relative` below the facility; returns its full name.
    QString write(const QString& relative, const QByteArray& text) const
    {
        const QString file = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        out.write(text);
        return file;
    }

private:
    QTemporaryDir dir;
    const QByteArray oldRoot;
    const QByteArray oldSystem;
    const QString oldCurrent;
};
