#pragma once
// A temporary facility for fault log cases: CC_ROOT and CC_SYSTEM point at it
// while a case runs. A death test's child runs SetUp again and must write
// where its parent looks, so the first SetUp hands its folder on.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class faultLogFacility : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = qgetenv("CC_ROOT");
        system = qgetenv("CC_SYSTEM");
        if (qEnvironmentVariableIsEmpty("VELK_PARENT_FACILITY"))
            qputenv("VELK_PARENT_FACILITY", dir.path().toUtf8());
        path = qEnvironmentVariable("VELK_PARENT_FACILITY");
        qputenv("CC_ROOT", path.toUtf8());
        qputenv("CC_SYSTEM", "site");
        QDir().mkpath(path + "/site"); // the facility exists; its logs folder may not
    }
    void TearDown() override
    {
        qputenv("CC_ROOT", root);
        qputenv("CC_SYSTEM", system);
        qunsetenv("VELK_PARENT_FACILITY");
    }

    QString todaysFile() const
    {
        return path + "/site/logs/alarms/" + QDate::currentDate().toString("yyyy_MM_dd") + ".log";
    }
    QString todaysLog() const
    {
        QFile file(todaysFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    QString path;

private:
    QByteArray root, system;
};
