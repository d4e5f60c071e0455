// What going through the broker costs, against the embedded facility, in the
// same run:
//  - latency: one information write until the writer's own callback has it;
//  - throughput: a batch of 1000 writes until the callback has the last;
//  - fairness: one workstation's latency (its 99th percentile) while another
//    floods the service with 100,000 route commands, against its quiet one;
//  - memory: the service's before and after a flood of 100,000 client names,
//    and the broker's before and after 30,000 changes for a session that a
//    workstation keeps and has left.
// Over the broker a write goes to the facility service and its change comes
// back, as a take on a panel does. The program starts a private broker (from
// tools/facility-broker, in a temporary folder, on 127.0.0.1 from port 35890
// on) and the service itself. It runs on the facility that CC_ROOT and
// CC_SYSTEM name, by default the demo's (device 20).
#include "benchMain.h"
#include "velk_shim_mqtt.h"
#include "velk_shim_network.h"
#include "velk_shim_simulation.h"
#include "velk_shim_wire.h"
#include "ratioReporter.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// Counts the information revertives it gets.
class counter : public IccClientCallback
{
public:
    void cccInfoRevertive(int, int, const char*) override { ++count; }
    std::atomic<long> count{0};
};

velk_shim_network* networked = nullptr;

void waitFor(const counter& c, long target)
{
    while (c.count < target)
        std::this_thread::yield();
}

void changeToCallback(benchmark::State& state, velk_dll_client_shim* shim)
{
    if (!shim) {
        state.SkipWithError("no broker");
        return;
    }
    counter c;
    shim->reg(&c, 20, 1, 1, 0);
    long expected = 0;
    for (auto _ : state) {
        shim->infoWrite(20, 1, "x", false);
        waitFor(c, ++expected);
    }
    shim->unreg(&c, 0, 0);
}

constexpr int batch = 1000;

void batchToCallback(benchmark::State& state, velk_dll_client_shim* shim)
{
    if (!shim) {
        state.SkipWithError("no broker");
        return;
    }
    counter c;
    shim->reg(&c, 20, 1, 8, 0);
    long expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            shim->infoWrite(20, 1 + i % 8, "x", false);
        expected += batch;
        waitFor(c, expected);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    shim->unreg(&c, 0, 0);
}

void embeddedLatency(benchmark::State& state)
{
    changeToCallback(state, velk_shim_loader::csiShim());
}
void brokerLatency(benchmark::State& state)
{
    changeToCallback(state, networked);
}
void embeddedThroughput(benchmark::State& state)
{
    batchToCallback(state, velk_shim_loader::csiShim());
}
void brokerThroughput(benchmark::State& state)
{
    batchToCallback(state, networked);
}
BENCHMARK(embeddedLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(brokerLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(embeddedThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(brokerThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();


// --- fairness and memory ----------------------------------------------------

velk_shim_broker floodLogin;
velk_shim_broker parkedLogin;
long servicePid = 0;
long brokerPid = 0;

long residentKb(long pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// A session of the broker's protocol of its own: a workstation's program that
// does not follow the comms client's rules.
std::unique_ptr<velk_shim_mqtt> rawSession(const velk_shim_broker& broker, bool cleanSession, const std::string& filter = {})
{
    auto connected = std::make_shared<std::atomic<bool>>(false);
    auto session = std::make_unique<velk_shim_mqtt>(broker, "raw", cleanSession,
                                                    velk_shim_mqtt::Handlers{[connected] { *connected = true; }, {}, {}, {}});
    QString problem;
    if (!session->start(&problem))
        return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!*connected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!*connected)
        return nullptr;
    if (!filter.empty()) {
        session->subscribe(filter);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return session;
}

std::vector<double> quietSamples;
std::vector<double> floodSamples;
constexpr int floodCommands = 100000;

double percentile99(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// One information write until the writer's own callback has it, in microseconds.
double oneLatency(velk_dll_client_shim* shim, counter& c, long* expected)
{
    const auto from = std::chrono::steady_clock::now();
    shim->infoWrite(20, 1, "x", false);
    waitFor(c, ++*expected);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - from).count();
}

// The workstation's latencies, while another floods the service or not.
void workstationLatency(benchmark::State& state, bool flooded)
{
    if (!networked || floodLogin.user.empty()) {
        state.SkipWithError("no broker");
        return;
    }
    counter c;
    networked->reg(&c, 20, 1, 1, 0);
    long expected = 0;
    std::vector<double>& samples = flooded ? floodSamples : quietSamples;
    std::unique_ptr<velk_shim_mqtt> flood;
    std::atomic<int> sent{0};
    std::thread sending;
    if (flooded) {
        flood = rawSession(floodLogin, true);
        if (!flood) {
            state.SkipWithError("the flooding session did not connect");
            return;
        }
        sending = std::thread([&] {
            for (int n = 0; n < floodCommands; ++n) {
                flood->publish(velk_shim_wire::commandTopic(floodLogin.user, {velk_shim_wire::Router, 10, 0, 1 + n % 16}),
                               "flood " + std::to_string(n + 1) + ' ' + std::to_string(1 + n % 16), false, true);
                ++sent;
            }
        });
        while (sent < 1000)
            std::this_thread::yield();
    }
    for (auto _ : state) {
        samples.clear();
        // Quiet: a fixed number; flooded: for as long as the flood is being sent and taken.
        while (flooded ? (sent < floodCommands || flood->unsentCommands() > 0) && samples.size() < 20000
                       : samples.size() < 500)
            samples.push_back(oneLatency(networked, c, &expected));
        state.SetIterationTime(percentile99(samples) / 1e6);
    }
    state.counters["p99_us"] = percentile99(samples);
    state.counters["samples"] = double(samples.size());
    if (sending.joinable())
        sending.join();
    if (flood)
        flood->stop();
    networked->flush(60000);
    networked->unreg(&c, 0, 0);
}

void quietWorkstation(benchmark::State& state)
{
    workstationLatency(state, false);
}
void floodedWorkstation(benchmark::State& state)
{
    workstationLatency(state, true);
}
BENCHMARK(quietWorkstation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(floodedWorkstation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

long serviceBeforeNames = 0;
long serviceAfterNames = 0;

// 100,000 commands, each in another client's name.
void floodOfClientNames(benchmark::State& state)
{
    if (!networked || floodLogin.user.empty()) {
        state.SkipWithError("no broker");
        return;
    }
    for (auto _ : state) {
        serviceBeforeNames = residentKb(servicePid);
        auto flood = rawSession(floodLogin, true);
        if (!flood) {
            state.SkipWithError("the flooding session did not connect");
            return;
        }
        for (int n = 0; n < floodCommands; ++n)
            flood->publish(velk_shim_wire::commandTopic(floodLogin.user, {velk_shim_wire::Info, 20, 0, 4}),
                           "name" + std::to_string(n) + " 1 x", false, true);
        while (flood->unsentCommands() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        flood->stop();
        // After the service has taken what it was sent.
        networked->infoWrite(20, 2, "after", false);
        networked->flush(60000);
        serviceAfterNames = residentKb(servicePid);
    }
    state.counters["before_MB"] = serviceBeforeNames / 1024.0;
    state.counters["after_MB"] = serviceAfterNames / 1024.0;
}
BENCHMARK(floodOfClientNames)->Iterations(1)->Unit(benchmark::kMillisecond);

long brokerBeforeParked = 0;
long brokerAfterParked = 0;

// A kept session subscribed to every state change, left while 30,000
// changes of 1,000 bytes each are made.
void parkedSession(benchmark::State& state)
{
    if (!networked || parkedLogin.user.empty()) {
        state.SkipWithError("no broker");
        return;
    }
    for (auto _ : state) {
        auto parked = rawSession(parkedLogin, false, velk_shim_wire::stateFilter);
        if (!parked) {
            state.SkipWithError("the parked session did not connect");
            return;
        }
        parked->stop();
        brokerBeforeParked = residentKb(brokerPid);
        const std::string text(1000, 'p');
        for (int n = 0; n < 30000; ++n)
            networked->infoWrite(20, 1 + n % 4, text.c_str(), false);
        networked->flush(120000);
        brokerAfterParked = residentKb(brokerPid);
    }
    state.counters["before_MB"] = brokerBeforeParked / 1024.0;
    state.counters["after_MB"] = brokerAfterParked / 1024.0;
}
BENCHMARK(parkedSession)->Iterations(1)->Unit(benchmark::kMillisecond);

// A private broker and the facility service for the run.
class privateFacility
{
public:
    bool start()
    {
        if (!m_dir.isValid())
            return false;
        const QString dir = m_dir.path();
        if (!script({"setup", dir, "facility", "bench", "flood", "parked"}))
            return false;
        QProcess starting;
        starting.start(QStringLiteral(VELK_BROKER_SCRIPT), {"start", dir, "35890"});
        if (!starting.waitForFinished(30000) || starting.exitCode() != 0)
            return false;
        m_port = QString::fromLocal8Bit(starting.readAllStandardOutput()).trimmed().toInt();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VELK_BROKER", QStringLiteral("127.0.0.1:%1").arg(m_port));
        environment.insert("VELK_BROKER_LOGIN", dir + "/logins/facility.login");
        m_service.setProcessEnvironment(environment);
        m_service.setProcessChannelMode(QProcess::MergedChannels);
        m_service.start(QStringLiteral(VELK_FACILITY_EXE), {"--state", dir + "/state"});
        // Clients that ask before the service is there get no answer.
        QByteArray output;
        while (!output.contains("velk-facility: connected to the broker")) {
            if (!m_service.waitForReadyRead(20000))
                return false;
            output += m_service.readAll();
        }
        servicePid = long(m_service.processId());
        QFile pid(dir + "/broker.pid");
        if (pid.open(QIODevice::ReadOnly))
            brokerPid = pid.readAll().trimmed().toLong();
        return true;
    }
    velk_shim_broker login(const char* user = "bench") const
    {
        velk_shim_broker broker;
        broker.host = "127.0.0.1";
        broker.port = m_port;
        velk_shim_broker::readLogin(m_dir.path() + "/logins/" + user + ".login", &broker);
        return broker;
    }
    ~privateFacility()
    {
        m_service.terminate();
        m_service.waitForFinished(10000);
        script({"stop", m_dir.path()});
    }

private:
    bool script(const QStringList& arguments)
    {
        QProcess run;
        run.start(QStringLiteral(VELK_BROKER_SCRIPT), arguments);
        return run.waitForFinished(30000) && run.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    int m_port = 0;
    QProcess m_service;
};
}  // namespace

int main(int argc, char** argv)
{
    // Without a facility named, the demo's, which has device 20.
    benchInDemoFacility();
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VELK_BENCH_VERBOSE"))
        benchDiscardDebugOutput();
    privateFacility facility;
    std::unique_ptr<velk_shim_network> client;
    if (facility.start()) {
        client = std::make_unique<velk_shim_network>(facility.login());
        // Following the service's run once it has answered.
        if (client->waitSynchronised(20000) && client->flush(20000))
            networked = client.get();
        floodLogin = facility.login("flood");
        parkedLogin = facility.login("parked");
    }
    if (!networked)
        std::fprintf(stderr, "facility_bench: no private broker and service; the broker runs are skipped\n");

    ratioReporter reporter;
    benchRun(argc, argv, reporter);
    const auto print = [&](const char* what, const char* broker, const char* embedded) {
        if (const double times = reporter.ratio(broker, embedded))
            std::printf("%s: the broker takes %.1f times as long as the embedded facility\n", what, times);
    };
    print("latency, one change to its callback", "brokerLatency", "embeddedLatency");
    print("throughput, 1000 changes to their callback", "brokerThroughput", "embeddedThroughput");
    const double quiet = percentile99(quietSamples);
    const double flooded = percentile99(floodSamples);
    if (quiet > 0 && flooded > 0)
        std::printf("fairness: a workstation's p99 latency while another sends %d commands is %.0f us, %.2f times its "
                    "quiet %.0f us (%zu samples during the flood)\n",
                    floodCommands, flooded, flooded / quiet, quiet, floodSamples.size());
    if (serviceBeforeNames > 0)
        std::printf("memory: the service holds %.1f MB after %d commands in as many client names, %.1f MB before "
                    "(%.2f times)\n",
                    serviceAfterNames / 1024.0, floodCommands, serviceBeforeNames / 1024.0,
                    double(serviceAfterNames) / double(serviceBeforeNames));
    if (brokerBeforeParked > 0)
        std::printf("memory: the broker holds %.1f MB after 30000 changes of 1000 bytes for a session kept and left, "
                    "%.1f MB before (%.2f times)\n",
                    brokerAfterParked / 1024.0, brokerBeforeParked / 1024.0,
                    double(brokerAfterParked) / double(brokerBeforeParked));
    client.reset();
    velk_shim_simulation::reset();
    return 0;
}
