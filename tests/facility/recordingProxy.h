#pragma once
// A TCP relay for one test that keeps every byte it passes, both ways: what
// a capture on the wire between a client and the broker would see.

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class recordingProxy
{
public:
    // Listens on `address` (a loopback address) and relays to 127.0.0.1:`target`.
    recordingProxy(const std::string& address, int target);
    ~recordingProxy();

    int port() const { return m_port; }
    QByteArray recorded() const;

private:
    void accept();
    void relay(int client);

    int m_target;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_lock;  // m_recorded, m_sockets
    QByteArray m_recorded;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_relays;  // accept thread's alone until it has ended
    std::thread m_acceptor;
};
