#pragma once
// A script control for the benchmarks: `text` written as the script `name`
// into a folder that lasts as long as the program, and the control running it.

#include "scriptor.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

inline std::unique_ptr<scriptor> benchScriptControl(const char* name, const QByteArray& text)
{
    static QTemporaryDir scripts;
    QFile out(scripts.filePath(QLatin1String(name) + QLatin1String(".lua")));
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(text);
    out.close();
    auto c = std::make_unique<scriptor>(nullptr, "bench", Qt::WindowFlags());
    QString command = QStringLiteral("path=") + scripts.path();
    c->setCaption(command);
    command = QStringLiteral("scriptname=") + QLatin1String(name);
    c->setCaption(command);
    return c;
}
