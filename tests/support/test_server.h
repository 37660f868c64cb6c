#pragma once
// A small web server on loopback for the network tests: HTTPS with a test
// certificate, or plain HTTP to show that nothing reached it. It answers
// each path with a canned answer (404 for the rest), optionally late, and
// records every request.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include "support/test_certificates.h"

namespace qb::test {

struct TestAnswer {
    TestAnswer(int status_code = 200, std::string text = {}) : status(status_code), body(std::move(text)) {}
    static TestAnswer redirect(const std::string& location) {
        TestAnswer answer(302);
        answer.headers.push_back("Location: " + location);
        return answer;
    }
    // Sits on the request this long before answering.
    TestAnswer& after(std::chrono::milliseconds wait) {
        delay = wait;
        return *this;
    }
    // Sends no Content-Length: the body ends when the connection closes.
    TestAnswer& without_length() {
        announce_length = false;
        return *this;
    }

    int status;
    std::string body;
    // Whole header lines.
    std::vector<std::string> headers;
    bool announce_length = true;
    std::chrono::milliseconds delay{0};
};

struct ReceivedRequest {
    std::string target;
    // Names in lower case.
    std::map<std::string, std::string> headers;
};

class TestServer {
  public:
    // HTTPS with the identity, or plain HTTP without one.
    explicit TestServer(std::optional<TlsIdentity> identity);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:port" or "http://127.0.0.1:port".
    std::string base_url() const;

    void answer(const std::string& target, TestAnswer answer);
    std::vector<ReceivedRequest> requests() const;
    // Connections accepted, whether or not they came to a request.
    int connections() const;
    // Waits until at least n requests have come in.
    bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const;

  private:
    void accept_loop();
    void serve(int fd);
    bool read_request(int fd, SSL* ssl, std::string& head);
    bool send(int fd, SSL* ssl, const std::string& bytes);

    std::shared_ptr<SSL_CTX> tls_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    bool stopping_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, TestAnswer> answers_;
    std::vector<ReceivedRequest> requests_;
    std::vector<int> open_fds_;
    int connections_ = 0;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace qb::test
