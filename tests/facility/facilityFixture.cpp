/*
 * Gives each test its own service process and folder, while the broker is run by an external
 * script and reached through its folder, port and login files. SetUp copies the configuration,
 * asks the script for the port, clears the service's old broker session and only then starts the
 * service, since that session would otherwise hand it earlier messages. Tests can then stop, kill
 * and restart service or broker separately. What the service prints is gathered in one string,
 * which the start and the tests search for expected lines.
 */
#include "facilityFixture.h"
#include "velk_shim_mqtt.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <thread>

namespace {
bool copyFolder(const QString& from, const QString& to)
{
    // Only files are walked, so an empty folder is not recreated. A file at from/a/b lands at
    // to/a/b, its folder being made first.
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(file);
        // QFile::copy does not overwrite, so a target that already exists makes the whole copy
        // fail.
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}
}  // namespace

void NetworkedFacility::SetUp()
{
    ASSERT_TRUE(m_root.isValid());
    ASSERT_TRUE(copyFolder(qEnvironmentVariable("VELK_SOURCE_DIR") + "/demo/facility/config", facility() + "/config"));
    m_dir = qEnvironmentVariable("VELK_FACILITY_BROKER_DIR");
    ASSERT_FALSE(m_dir.isEmpty()) << "VELK_FACILITY_BROKER_DIR names no broker";
    // Output that is not a number becomes 0 here and is stopped by the next check.
    m_port = broker({"port", m_dir}).trimmed().toInt();
    ASSERT_GT(m_port, 0);
    forgetServiceSession();
    startService();
}

void NetworkedFacility::TearDown()
{
    stopService();
}

QString NetworkedFacility::facility() const
{
    return m_root.path() + "/facility";
}

velk_shim_broker NetworkedFacility::login(const char* user) const
{
    velk_shim_broker settings;
    settings.host = "127.0.0.1";
    settings.port = m_port;
    const QString problem = velk_shim_broker::readLogin(m_dir + "/logins/" + user + ".login", &settings);
    // ASSERT macros need a void function, so a login that cannot be read is recorded as a failure
    // and the settings are returned all the same.
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    return settings;
}

std::unique_ptr<velk_shim_network> NetworkedFacility::client(const char* user)
{
    auto made = std::make_unique<velk_shim_network>(login(user));
    EXPECT_TRUE(made->waitSynchronised(20000)) << user << " got no state";
    // The service answers after it published its state: the client then follows its run.
    EXPECT_TRUE(made->flush(20000)) << user << " got no answer from the service";
    return made;
}

int NetworkedFacility::plainPort() const
{
    QFile file(m_dir + "/plain-port");
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

void NetworkedFacility::startService()
{
    m_service = std::make_unique<velk_childProcess>();
    // CC_ROOT and CC_SYSTEM together name the folder that facility() returns, which must stay in
    // step with them.
    const QStringList environment{QStringLiteral("VELK_BROKER=127.0.0.1:%1").arg(m_port),
                                  "VELK_BROKER_LOGIN=" + m_dir + "/logins/facility.login",
                                  "CC_ROOT=" + m_root.path(), "CC_SYSTEM=facility"};
    // Without this, the connected line of a previous run would satisfy the wait below at once.
    m_serviceOutput.clear();
    // killBroker compares the broker's saved file with this time, so every start sets it anew.
    m_serviceConnected = QDateTime::currentDateTime();
    ASSERT_TRUE(m_service->start(QStringLiteral(VELK_FACILITY_EXE), {"--state", m_root.path() + "/state"}, environment));
    ASSERT_TRUE(eventually([&] { return serviceOutput().contains("velk-facility: connected to the broker"); }))
        << serviceOutput().toStdString();
}

void NetworkedFacility::stopService()
{
    // There is no process when SetUp failed early or the test has already ended the service, and
    // TearDown still calls this.
    if (!m_service)
        return;
    m_service->terminate();
    // An orderly end gets ten seconds before the process is killed.
    if (!m_service->waitForFinished(10000)) {
        m_service->kill();
        m_service->waitForFinished(10000);
    }
    // Called for its side effect: it collects the last output before the process object goes, so
    // tests can still search it afterwards.
    serviceOutput();
    m_service.reset();
}

void NetworkedFacility::killService()
{
    if (!m_service)
        return;
    m_service->kill();
    m_service->waitForFinished(10000);
    serviceOutput();
    m_service.reset();
}

long NetworkedFacility::residentKb(long pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For a line such as "VmRSS:   5120 kB", cutting six characters and trimming leaves "5120
        // kB", whose first word gives 5120.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    // A process without that line, such as a zombie, counts as 0.
    return 0;
}

long NetworkedFacility::serviceMemoryKb() const
{
    return m_service ? residentKb(m_service->pid()) : 0;
}

QString NetworkedFacility::stateFile() const
{
    return m_root.path() + "/state/facility.state";
}

void NetworkedFacility::forgetServiceState()
{
    QFile::remove(stateFile());
}

QString NetworkedFacility::serviceOutput()
{
    // New output is added to what was read before, so a line once seen stays findable until the
    // next start.
    if (m_service)
        m_serviceOutput += QString::fromLocal8Bit(m_service->readOutput());
    return m_serviceOutput;
}

void NetworkedFacility::forgetServiceSession()
{
    std::atomic<bool> connected{false};
    velk_shim_mqtt session(login("facility"), "facility", true, {[&] { connected = true; }});
    QString problem;
    ASSERT_TRUE(session.start(&problem)) << problem.toStdString();
    // A successful start is not yet a connection; the session is stopped only after the connect
    // callback has run.
    ASSERT_TRUE(eventually([&] { return connected.load(); })) << "the broker did not take the service's login";
    session.stop();
}

void NetworkedFacility::killBroker()
{
    // It saves every second or two; what it saved is what a crash leaves.
    const QFileInfo saved(m_dir + "/mosquitto.db");
    // QFileInfo caches what it read, so each poll builds a new one to see the current modification
    // time.
    EXPECT_TRUE(eventually([&] { return QFileInfo(saved.filePath()).lastModified() > m_serviceConnected; }, 10000))
        << "the broker saved nothing since the service connected";
    broker({"kill", m_dir});
}

void NetworkedFacility::stopBroker()
{
    broker({"stop", m_dir});
}

void NetworkedFacility::startBroker()
{
    broker({"start", m_dir});
}

bool NetworkedFacility::eventually(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so it runs at least once even with a limit of 0,
    // and one that already holds returns without sleeping.
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

QString NetworkedFacility::broker(const QStringList& arguments)
{
    QByteArray output, errors;
    const int exitCode = velk_runProgram(qEnvironmentVariable("VELK_FACILITY_BROKER_SCRIPT"), arguments, 30000,
                                         &output, &errors);
    // A failing script marks the test as failed, but its output is still returned, which is why
    // SetUp checks the port itself.
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    return QString::fromLocal8Bit(output);
}
