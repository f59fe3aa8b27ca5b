/*
 * The constructor binds and listens before it starts the thread, so a client can connect as soon
 * as the object exists. The thread then takes one connection at a time: it reads the head, records
 * it and sends the fixed reply. Waits poll the read end of the m_stop pipe beside the socket, so
 * the byte written by the destructor ends them. The recorded heads are shared with the test's
 * thread and guarded by m_lock.
 */
#include "tests/core/net/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {
// The zeroed address leaves the port at 0, which lets the system pick a free one; getsockname then
// reads back which it was.
int Bound(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot bind a test socket");
    port = ntohs(addr.sin_port);
    return fd;
}
}  // namespace

TestHttpServer::TestHttpServer(Reply reply) : m_reply(std::move(reply)) {
    m_listen = Bound(m_port);
    if (listen(m_listen, 8) != 0 || pipe(m_stop) != 0)
        throw std::runtime_error("cannot start the test server");
    m_thread = std::thread([this] { Serve(); });
}

// The byte is never read, so the pipe stays readable and stops first a wait inside Answer and then
// the loop in Serve. The descriptors are closed only after the join, because the thread still
// polls them until then.
TestHttpServer::~TestHttpServer() {
    (void)!write(m_stop[1], "x", 1);
    m_thread.join();
    close(m_listen);
    close(m_stop[0]);
    close(m_stop[1]);
}

std::string TestHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> TestHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

int TestHttpServer::ClosedPort() {
    int port = 0;
    close(Bound(port));
    return port;
}

void TestHttpServer::Serve() {
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // Tested before the accept, so a stop wins over a waiting connection.
        if (fds[1].revents) return;
        int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Answer(client);
        close(client);
    }
}

void TestHttpServer::Answer(int client) {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd fds[2] = {{client, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents) return;
        char buf[4096];
        ssize_t n = read(client, buf, sizeof buf);
        if (n <= 0) return;
        head.append(buf, size_t(n));
    }
    head.resize(head.find("\r\n\r\n"));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Recorded before the reply goes out, so a client that has its answer finds its request in
        // Requests().
        m_requests.push_back(head);
    }
    if (m_reply.stall) {
        // Hold the connection open without a byte until the client gives up or we stop.
        pollfd fds[2] = {{client, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        poll(fds, 2, -1);
        return;
    }
    std::string answer = "HTTP/1.1 " + std::to_string(m_reply.status) + " Test\r\n" +
                         "Content-Type: text/plain\r\nContent-Length: " +
                         std::to_string(m_reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (SendAll(client, answer)) SendAll(client, m_reply.body);
}

bool TestHttpServer::SendAll(int client, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        pollfd fds[2] = {{client, POLLOUT, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents) return false;
        // MSG_NOSIGNAL turns a client that hung up early into an error return here; SIGPIPE would
        // end the whole test program.
        ssize_t n = send(client, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}
