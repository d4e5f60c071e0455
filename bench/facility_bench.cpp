// What going through the broker costs, against the embedded facility, in the
// same run:
//  - latency: one information write until the writer's own callback has it;
//  - throughput: a batch of 1000 writes until the callback has the last.
// Over the broker a write goes to the facility service and its change comes
// back, as a take on a panel does. The program starts a private broker (from
// tools/facility-broker, in a temporary folder, on 127.0.0.1 from port 35890
// on) and the service itself. It runs on the facility that CC_ROOT and
// CC_SYSTEM name, by default the demo's (device 20).
#include "velk_shim_network.h"
#include "velk_shim_simulation.h"
#include "ratioReporter.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

void discard(QtMsgType, const QMessageLogContext&, const QString&) {}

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


// A private broker and the facility service for the run.
class privateFacility
{
public:
    bool start()
    {
        if (!m_dir.isValid())
            return false;
        const QString dir = m_dir.path();
        if (!script({"setup", dir, "facility", "bench"}))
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
        m_service.start(QStringLiteral(VELK_FACILITY_EXE), {});
        // Clients that ask before the service is there get no answer.
        QByteArray output;
        while (!output.contains("velk-facility: connected to the broker")) {
            if (!m_service.waitForReadyRead(20000))
                return false;
            output += m_service.readAll();
        }
        return true;
    }
    velk_shim_broker login() const
    {
        velk_shim_broker broker;
        broker.host = "127.0.0.1";
        broker.port = m_port;
        velk_shim_broker::readLogin(m_dir.path() + "/logins/bench.login", &broker);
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
    setenv("CC_ROOT", VELK_DEMO_ROOT, 0);
    setenv("CC_SYSTEM", "facility", 0);
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VELK_BENCH_VERBOSE"))
        qInstallMessageHandler(discard);
    privateFacility facility;
    std::unique_ptr<velk_shim_network> client;
    if (facility.start()) {
        client = std::make_unique<velk_shim_network>(facility.login());
        // Following the service's run once it has answered.
        if (client->waitSynchronised(20000) && client->flush(20000))
            networked = client.get();
    }
    if (!networked)
        std::fprintf(stderr, "facility_bench: no private broker and service; the broker runs are skipped\n");

    benchmark::Initialize(&argc, argv);
    ratioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto print = [&](const char* what, const char* broker, const char* embedded) {
        if (const double times = reporter.ratio(broker, embedded))
            std::printf("%s: the broker takes %.1f times as long as the embedded facility\n", what, times);
    };
    print("latency, one change to its callback", "brokerLatency", "embeddedLatency");
    print("throughput, 1000 changes to their callback", "brokerThroughput", "embeddedThroughput");
    benchmark::Shutdown();
    client.reset();
    velk_shim_simulation::reset();
    return 0;
}
