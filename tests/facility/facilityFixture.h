#pragma once
// A networked facility for one test: the run's private broker, a facility
// service started for the test, and clients that log in as workstations.
// The service runs on a copy of the demo facility's configuration, so that
// what its drivers write stays in the test's folder.

#include "velk_shim_broker.h"
#include "velk_childProcess.h"
#include "velk_shim_network.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class NetworkedFacility : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The broker's address and the login of `user` (facility, ws1, ws2).
    velk_shim_broker login(const char* user) const;
    // A client logged in as `user`, holding the state of this test's service.
    std::unique_ptr<velk_shim_network> client(const char* user);

    void startService();
    // The broker's folder (facility-broker's DIR), its TLS port and the port
    // it opens without TLS for these tests.
    QString brokerDir() const { return m_dir; }
    int port() const { return m_port; }
    int plainPort() const;
    void stopService();
    // The service ends at once (SIGKILL), as in a crash.
    void killService();
    // Where the service keeps the facility's state; removed, the next service
    // starts from the device files.
    QString stateFile() const;
    void forgetServiceState();
    // %CC_ROOT%/%CC_SYSTEM% of the service: the copy of the demo facility.
    QString facility() const;
    // What the service wrote so far.
    QString serviceOutput();
    // The service's resident memory in kilobytes, or 0 when it does not run.
    long serviceMemoryKb() const;
    // A process's resident memory in kilobytes, or 0.
    static long residentKb(long pid);

    // The broker ends at once, as in a crash, once it has saved the
    // service's session; started again on its port.
    void killBroker();
    void startBroker();
    // The broker shut down as an administrator's restart does.
    void stopBroker();

    // Waits for the condition, up to `ms` milliseconds.
    static bool eventually(const std::function<bool()>& condition, int ms = 20000);

private:
    QString broker(const QStringList& arguments);
    // The broker forgets the session an earlier case's service left, and
    // what waits in it: each case's service is a new facility.
    void forgetServiceSession();

    QString m_dir;
    int m_port = 0;
    QTemporaryDir m_root;
    std::unique_ptr<velk_childProcess> m_service;
    QDateTime m_serviceConnected;
    QString m_serviceOutput;
};
