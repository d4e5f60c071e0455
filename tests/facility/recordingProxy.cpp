/*
 * Passes bytes between clients and a broker on this machine and keeps a copy of them. The
 * constructor opens the listener and starts one thread that accepts clients; each client gets a
 * relay thread with its own connection to the broker. The threads share the socket list and the
 * recording under m_lock. The destructor shuts the sockets down to wake the threads, joins them,
 * and closes the descriptors last.
 */
#include "recordingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

recordingProxy::recordingProxy(const std::string& address, int target)
    : m_target(target)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    // The port in the zeroed address is 0, so the system picks a free one and getsockname() reads
    // it back. If a step fails, port() stays 0 and no thread is started.
    socklen_t length = sizeof at;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        return;
    m_port = ntohs(at.sin_port);
    m_acceptor = std::thread([this] { accept(); });
}

recordingProxy::~recordingProxy()
{
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (int socket : m_sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    // The accepting thread goes first, since it adds to m_relays. The lock is not held while
    // joining, because a relay needs it to record and finish.
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& relay : m_relays)
        relay.join();
    std::lock_guard<std::mutex> lock(m_lock);
    for (int socket : m_sockets)
        ::close(socket);
    ::close(m_listener);
}

QByteArray recordingProxy::recorded() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_recorded;
}

void recordingProxy::accept()
{
    while (!m_stopping) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        // Checked again under the lock: a client accepted after the destructor went through
        // m_sockets would otherwise never be shut down, and its relay would be started too late.
        if (m_stopping) {
            ::close(client);
            return;
        }
        m_sockets.push_back(client);
        m_relays.emplace_back([this, client] { relay(client); });
    }
}

void recordingProxy::relay(int client)
{
    const int broker = ::socket(AF_INET, SOCK_STREAM, 0);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sockets.push_back(broker);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(m_target));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(broker, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::shutdown(client, SHUT_RDWR);
        return;
    }
    pollfd ends[2] = {{client, POLLIN, 0}, {broker, POLLIN, 0}};
    char buffer[16384];
    while (!m_stopping) {
        // The timeout of 200 ms brings an idle relay back to check m_stopping.
        if (::poll(ends, 2, 200) < 0)
            break;
        bool closed = false;
        for (int e = 0; e < 2; ++e) {
            if (!(ends[e].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::read(ends[e].fd, buffer, sizeof buffer);
            if (got <= 0) {
                closed = true;
                break;
            }
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // Recorded before it is sent on, so whatever one end has received is already in
                // recorded(). Both directions share one buffer, in the order read.
                m_recorded.append(buffer, int(got));
            }
            // send() may take only part of the data, so the rest is offered again. ends[1 - e] is
            // the opposite end.
            for (ssize_t sent = 0; sent < got;) {
                const ssize_t wrote = ::send(ends[1 - e].fd, buffer + sent, size_t(got - sent), MSG_NOSIGNAL);
                if (wrote <= 0) {
                    closed = true;
                    break;
                }
                sent += wrote;
            }
        }
        if (closed)
            break;
    }
    ::shutdown(client, SHUT_RDWR);
    ::shutdown(broker, SHUT_RDWR);
}
