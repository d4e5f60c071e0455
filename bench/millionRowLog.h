/*
 * Gives the benchmark programs the path of one shared log: a file that already holds entries is
 * returned at once, otherwise it is filled day by day. An empty path tells the caller that making
 * it failed.
 */
#pragma once
// The 1,000,000-row log of the benchmark programs, made once in the build
// folder: 30 days of the demo facility's mix, as chronicle_bench makes it.

#include "demoLogMix.h"
#include "logDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>

inline QString millionRowLogFile(const char* program)
{
    const int millionRows = 1000000;
    const QString path = QStringLiteral(VELK_BENCH_DATA_DIR "/log_1m.sqlite");
    if (logDatabase::holdsEntries(path))
        return path;
    QDir().mkpath(QFileInfo(path).path());
    std::fprintf(stderr, "%s: making %s (once) ...\n", program, qPrintable(path));
    logDatabase database(QStringLiteral("bench-writer"));
    if (!database.open(path, true)) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(database.lastError()));
        return QString();
    }
    demoLogMix mix(7);
    const int days = 30;
    const QDateTime end = QDateTime::currentDateTime();
    // Goes from the oldest day to today. Each day gets 1000000 / 30 = 33333 rows, and day 0 the
    // remaining 10 as well: 29 * 33333 + 33343 = 1000000.
    for (int day = days - 1; day >= 0; --day) {
        if (!database.write(
                mix.history(millionRows / days + (day == 0 ? millionRows % days : 0), end.addDays(-day), 86400))) {
            std::fprintf(stderr, "%s: %s\n", program, qPrintable(database.lastError()));
            return QString();
        }
    }
    database.analyze();
    return path;
}
