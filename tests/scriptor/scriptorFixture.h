#pragma once
// Script controls on a scratch folder of scripts, and the commands a host sends.

#include "scriptor.h"
#include "scriptor_p.h"
#include "velk_debugCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Reads what tests need to see of a control beyond its commands and debug text.
class scriptorProbe
{
public:
    static double scaleX(const scriptor& c) { return state(c).scaleX; }
    static double scaleY(const scriptor& c) { return state(c).scaleY; }
    static bool running(const scriptor& c) { return state(c).scriptRunning; }
    static QString lastError(const scriptor& c) { return state(c).lastError; }
    static QString scriptDir(const scriptor& c) { return state(c).scriptDir; }
    static QString path(const scriptor& c) { return state(c).path; }
    static QString scriptName(const scriptor& c) { return state(c).scriptName; }
    static int timerCount(const scriptor& c) { return int(state(c).timers.size()); }

private:
    static const scriptorPrivate& state(const scriptor& c) { return *scriptorPrivate::get(&c); }
};

class scriptorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        oldCurrent = QDir::currentPath();
    }
    void TearDown() override
    {
        controls.clear();
        QDir::setCurrent(oldCurrent);
    }

    // Writes `text` to `relative` below the scratch folder; returns the full path.
    QString write(const QString& relative, const QByteArray& text)
    {
        const QString file = scratch.filePath(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        return file;
    }
    QString dir() const { return scratch.path(); }

    scriptor* make(const char* name = "logic")
    {
        controls.push_back(std::make_unique<scriptor>(nullptr, name, Qt::WindowFlags()));
        return controls.back().get();
    }

    // A control running `text` as script "s.lua" of the scratch folder.
    scriptor* running(const QByteArray& text, const char* name = "logic")
    {
        write(QStringLiteral("s.lua"), text);
        scriptor* c = make(name);
        send(c, QStringLiteral("path=") + dir());
        send(c, QStringLiteral("scriptname=s"));
        return c;
    }

    // Sends one command and returns the string as the control left it.
    static QString send(scriptor* c, const QString& command)
    {
        QString text = command;
        c->setCaption(text);
        return text;
    }

    QTemporaryDir scratch;
    QString oldCurrent;
    std::vector<std::unique_ptr<scriptor>> controls;
};
