// velk-facility: the facility service of a networked facility. Holds the
// device state read from the facility's device files, applies the commands
// that panel hosts send through the broker and publishes every change.
// The facility's log drivers run in it, and so does the navigation device for
// the workstations that no panel host serves.
//
//   velk-facility [--broker HOST:PORT] [--login FILE] [--state DIR]
//
// The broker and the login file default to VELK_BROKER and VELK_BROKER_LOGIN;
// the login must be the service's ("facility"). Its login file's
// "workstations=FILE" says which login may act for which workstation. The
// facility's state is kept in DIR/<CC_SYSTEM>.state, DIR by default
// $XDG_STATE_HOME/velk/facility (~/.local/state/velk/facility). Runs until
// SIGTERM or SIGINT.

#include "velk_facility_service.h"
#include "velk_log_driver.h"
#include "velk_navigation_driver.h"
#include "velk_installLayout.h"
#include "velk_shim_broker.h"
#include "velk_system.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {
int fail(const QString& message)
{
    std::fprintf(stderr, "velk-facility: %s\n", message.toLocal8Bit().constData());
    return 1;
}

const char* const usage = "usage: velk-facility [--broker HOST:PORT] [--login FILE] [--state DIR]";

QString defaultStateFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return (state.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/state") : state) + QStringLiteral("/velk/facility");
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString address = qEnvironmentVariable("VELK_BROKER");
    QString login = qEnvironmentVariable("VELK_BROKER_LOGIN");
    QString stateFolder;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if ((argument == QLatin1String("--broker") || argument == QLatin1String("--login")) && i + 1 < arguments.size())
            (argument == QLatin1String("--broker") ? address : login) = arguments[++i];
        else if (argument == QLatin1String("--state") && i + 1 < arguments.size())
            stateFolder = arguments[++i];
        else if (argument == QLatin1String("--help")) {
            std::printf("%s\n", usage);
            return 0;
        } else
            return fail(QStringLiteral("unknown argument %1\n%2").arg(argument, QLatin1String(usage)));
    }
    velk_useDefaultFacility();

    velk_shim_broker broker;
    QString problem = velk_shim_broker::readAddress(address.isEmpty() ? QStringLiteral("127.0.0.1") : address, &broker);
    if (problem.isEmpty())
        problem = login.isEmpty() ? QStringLiteral("no login file (--login or VELK_BROKER_LOGIN)")
                                  : velk_shim_broker::readLogin(login, &broker);
    if (!problem.isEmpty())
        return fail(problem);
    if (broker.user != velk_facility_service::login)
        return fail(QStringLiteral("the login file %1 is %2's; the service logs in as %3")
                        .arg(login, QString::fromStdString(broker.user), QLatin1String(velk_facility_service::login)));

    // The signals are taken here, not by a handler: the main thread only waits.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    // The drivers that run inside the service, added before it starts; they
    // outlive it, which stops them.
    std::vector<std::unique_ptr<velk_log_driver>> logDrivers;
    for (const velk_log_driver_settings& settings : velk_log_driver_settings::ofFacility())
        logDrivers.push_back(std::make_unique<velk_log_driver>(settings));
    velk_workstation_logins workstations;
    problem = workstations.read(QString::fromStdString(broker.workstations));
    if (!problem.isEmpty())
        return fail(problem);
    velk_navigation_driver navigation(workstations);

    if (stateFolder.isEmpty())
        stateFolder = defaultStateFolder();
    QString system = qEnvironmentVariable("CC_SYSTEM");
    system.replace(QLatin1Char('/'), QLatin1Char('_'));
    velk_facility_service service(broker, QDir(stateFolder).absoluteFilePath(system + QStringLiteral(".state")));
    // Who asked: published beside the request, which the access list lets no
    // workstation fake.
    navigation.setRequested([&service](int workstation, const std::string& login, const std::string& request) {
        service.publishRequester(workstation, login, request);
    });
    for (const auto& driver : logDrivers)
        service.state().addDriver(driver.get());
    service.state().addDriver(&navigation);
    if (!service.start(&problem))
        return fail(QStringLiteral("cannot reach the broker at %1: %2").arg(broker.address(), problem));
    for (const auto& driver : logDrivers) {
        QStringList routers;
        for (int router : driver->watched())
            routers.append(QString::number(router));
        qDebug().noquote() << QStringLiteral("velk-facility: log driver %1 runs, logging the takes of router %2 into %3")
                                  .arg(QString::number(driver->settings().device), routers.join(QStringLiteral(", ")),
                                       driver->settings().database);
    }

    const timespec tick{0, 200 * 1000 * 1000};
    while (!service.refused()) {
        if (sigtimedwait(&stopping, nullptr, &tick) > 0)
            break;
    }
    service.stop();
    return service.refused() ? 1 : 0;
}
