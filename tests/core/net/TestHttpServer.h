#pragma once
// A one-thread HTTP server on 127.0.0.1 for tests: it records every request head it receives
// and answers each with the reply it was given, or never answers (stall).
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        bool stall = false;  // accept and read the request, then send nothing
    };

    explicit TestHttpServer(Reply reply);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    // The request heads received so far (request line and headers, CRLF separated).
    std::vector<std::string> Requests() const;

    // A port on 127.0.0.1 where nothing listens.
    static int ClosedPort();

private:
    void Serve();
    void Answer(int client);
    bool SendAll(int client, const std::string& data);

    Reply m_reply;
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    int m_port = 0;
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};
