#pragma once
// The panel host run by a test as a program of its own, to its end (killed
// after a minute): its exit code and what it wrote on standard error.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct velk_hostRun
{
    int exitCode = -1; // -1 when it did not end by itself
    QString errors;
};

inline velk_hostRun velk_runHost(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment, const QString& workingDirectory = QString())
{
    QProcess host;
    if (!workingDirectory.isEmpty())
        host.setWorkingDirectory(workingDirectory);
    host.setProcessEnvironment(environment);
    host.start(program, arguments);
    velk_hostRun run;
    if (!host.waitForFinished(60000)) {
        host.kill();
        host.waitForFinished();
        run.errors = QStringLiteral("the host did not finish");
        return run;
    }
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(host.readAllStandardError());
    return run;
}

// The demo's take as an operator makes it with --press: CAM 3 to PROGRAM,
// confirmed, then VT 1 to MON 1; and the lines the host writes for it.
inline const QString velk_demoTakePresses = QStringLiteral("source3,destination8,take,yes,source5,destination1,take");
inline QStringList velk_demoTakeLines()
{
    return {QStringLiteral("velk-panel-host: pressing \"yes\"\n"),
            QStringLiteral("LUA DEBUG:router_logic: PROGRAM (8) shows CAM 3 (3)\n"),
            QStringLiteral("notify logic: status=PROGRAM shows CAM 3\n"),
            QStringLiteral("LUA DEBUG:router_logic: MON 1 (1) shows VT 1 (5)\n")};
}
