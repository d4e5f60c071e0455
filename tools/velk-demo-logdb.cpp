// Makes the demo facility's log database: days of the facility's log, as its
// log driver would have written them, ending now, and the table of the
// facility's devices beside it, and the trigram index of its texts that
// loads filtered by text narrow by.
//
//   velk-demo-logdb [--rows N] [--days D] [--seed S] [--if-missing] FILE
//
// --if-missing leaves a FILE alone that already holds entries, but for adding
// the devices table and the text index when it lacks them.

#include "demoDevices.h"
#include "demoLogMix.h"
#include "logDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {
// The devices table, when the file does not have it yet.
bool addDevices(const QString& file)
{
    bool made = false;
    QString error;
    if (!writeDemoDevices(file, &made, &error)) {
        std::fprintf(stderr, "velk-demo-logdb: %s\n", qPrintable(error));
        return false;
    }
    if (made)
        std::fprintf(stderr, "velk-demo-logdb: %d devices in %s\n", demoDeviceCount(), qPrintable(file));
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: velk-demo-logdb [--rows N] [--days D] [--seed S] [--if-missing] FILE\n");
    return 2;
}

bool number(const QStringList& arguments, int* at, int* value)
{
    if (*at + 1 >= arguments.size())
        return false;
    bool ok = false;
    *value = arguments[++*at].toInt(&ok);
    return ok && *value > 0;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    int rows = 40000;
    int days = 7;
    int seed = 2024;
    bool ifMissing = false;
    QString file;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--rows")) {
            if (!number(arguments, &i, &rows))
                return usage();
        } else if (a == QLatin1String("--days")) {
            if (!number(arguments, &i, &days))
                return usage();
        } else if (a == QLatin1String("--seed")) {
            if (!number(arguments, &i, &seed))
                return usage();
        } else if (a == QLatin1String("--if-missing")) {
            ifMissing = true;
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return usage();
        } else {
            file = a;
        }
    }
    if (file.isEmpty())
        return usage();

    if (ifMissing && logDatabase::holdsEntries(file)) {
        logDatabase database(QStringLiteral("velk-demo-logdb"));
        if (!database.open(file, false) || !database.addTextIndex()) {
            std::fprintf(stderr, "velk-demo-logdb: %s\n", qPrintable(database.lastError()));
            return 1;
        }
        database.close();
        return addDevices(file) ? 0 : 1;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    for (const QString& part : {file, file + QLatin1String("-wal"), file + QLatin1String("-shm")})
        QFile::remove(part);

    logDatabase database(QStringLiteral("velk-demo-logdb"));
    if (!database.open(file, true)) {
        std::fprintf(stderr, "velk-demo-logdb: %s\n", qPrintable(database.lastError()));
        return 1;
    }
    demoLogMix mix{unsigned(seed)};
    const QList<logEntry> entries = mix.history(rows, QDateTime::currentDateTime(), qint64(days) * 86400);
    const int chunk = 20000;
    for (int first = 0; first < entries.size(); first += chunk) {
        if (!database.write(entries.mid(first, chunk))) {
            std::fprintf(stderr, "velk-demo-logdb: %s\n", qPrintable(database.lastError()));
            return 1;
        }
    }
    if (!database.addTextIndex() || !database.analyze()) {
        std::fprintf(stderr, "velk-demo-logdb: %s\n", qPrintable(database.lastError()));
        return 1;
    }
    database.close();
    std::fprintf(stderr, "velk-demo-logdb: %d entries over %d days in %s\n", rows, days, qPrintable(file));
    return addDevices(file) ? 0 : 1;
}
