#pragma once
// The 10,000,000-row log of the benchmark programs, a facility's scale: 300
// days of the demo facility's mix with the text index, made once in the
// bench data folder (several minutes, and about 3 GB) by the benchmarks
// that read it, never by a build or a test run.

#include "demoLogMix.h"
#include "logDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>

inline QString tenMillionRowLogFile(const char* program)
{
    const int rows = 10000000;
    const int days = 300;
    const QString path = QStringLiteral(VELK_BENCH_DATA_DIR "/log_10m.sqlite");
    logDatabase database(QStringLiteral("bench-writer-10m"));
    if (!logDatabase::holdsEntries(path)) {
        QDir().mkpath(QFileInfo(path).path());
        std::fprintf(stderr, "%s: making %s (once, several minutes) ...\n", program, qPrintable(path));
        if (!database.open(path, true)) {
            std::fprintf(stderr, "%s: %s\n", program, qPrintable(database.lastError()));
            return QString();
        }
        demoLogMix mix(2024);
        const QDateTime end = QDateTime::currentDateTime();
        for (int day = days - 1; day >= 0; --day) {
            if (!database.write(mix.history(rows / days + (day == 0 ? rows % days : 0), end.addDays(-day), 86400))) {
                std::fprintf(stderr, "%s: %s\n", program, qPrintable(database.lastError()));
                return QString();
            }
        }
        database.close();
    }
    // The text index and what goes with it, where the file lacks them.
    if (!database.open(path, false) || !database.addTextIndex() || !database.analyze()) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(database.lastError()));
        return QString();
    }
    return path;
}
