/*
 * Runs a loopback HTTP or HTTPS server for tests. The constructor binds a free port and starts an
 * acceptor thread, which polls the listener and gives each accepted socket its own worker thread.
 * Each worker reads one request head, records it, and looks up the canned answer for its target.
 * It then holds that answer for its delay, writes the reply and closes the socket. One mutex
 * guards the answers, requests, open sockets, workers and stop flag; one condition variable wakes
 * both request waiters and workers holding a delayed answer.
 */
#include "support/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <stdexcept>

namespace qb::test {
namespace {

// The check runs before each read, so a head can pass this by at most one 4096-byte read before
// the connection is given up.
constexpr std::size_t MAX_HEAD = 64 * 1024;

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Strips only spaces and tabs at both ends; a value that is all blanks becomes empty.
std::string trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The target is the text between the first two spaces, so "GET /a?b HTTP/1.1" gives "/a?b". Every
// later line with a colon becomes a header, its name lower-cased and its value trimmed. Lines
// without a colon, such as the blank line ending the head, are skipped, and a repeated name keeps
// its last value.
ReceivedRequest parse_head(const std::string& head) {
    ReceivedRequest request;
    std::size_t line_end = head.find("\r\n");
    const std::string request_line = head.substr(0, line_end);
    const auto first_space = request_line.find(' ');
    const auto second_space = request_line.find(' ', first_space + 1);
    if (first_space != std::string::npos)
        request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
    while (line_end != std::string::npos && line_end + 2 < head.size()) {
        const std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        const std::string line = head.substr(start, line_end - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos) request.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
    }
    return request;
}

}  // namespace

TestServer::TestServer(std::optional<TlsIdentity> identity) {
    // A client that gives up mid-answer must not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    if (identity) {
        tls_.reset(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
        if (!tls_ || SSL_CTX_use_certificate(tls_.get(), identity->cert.get()) != 1 ||
            SSL_CTX_use_PrivateKey(tls_.get(), identity->key.get()) != 1)
            throw std::runtime_error("TLS set-up failed");
    }
    // The zeroed address leaves the port at zero, so the system picks a free loopback port, which
    // getsockname reads back into address.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    // The acceptor starts last, once the TLS context its workers use is set.
    acceptor_ = std::thread([this] { accept_loop(); });
}

TestServer::~TestServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Wakes workers that are blocked reading from a client.
        for (const int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    }
    // Wakes workers holding a delayed answer as well as any wait_for_requests caller.
    changed_.notify_all();
    // The acceptor is joined first because only it adds to workers_; once it ends, the list can be
    // walked without the lock.
    acceptor_.join();
    for (auto& worker : workers_) worker.join();
    ::close(listener_);
}

std::string TestServer::base_url() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void TestServer::answer(const std::string& target, TestAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[target] = std::move(answer);
}

std::vector<ReceivedRequest> TestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Counted at accept, so a connection whose handshake or read fails still counts.
int TestServer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

// Returns false if the timeout passes first; serve notifies after each recorded request.
bool TestServer::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

void TestServer::accept_loop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        pollfd waiting{listener_, POLLIN, 0};
        // The 20 ms poll bounds how long the loop takes to see stopping_, where a blocking accept
        // could hold up the destructor's join.
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // Rechecked under the lock, so no worker starts after the destructor has shut the open
        // sockets.
        if (stopping_) {
            ::close(fd);
            return;
        }
        ++connections_;
        // Registered before its worker starts, so the destructor can shut it and the worker's
        // erase at the end always finds it.
        open_fds_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

// Reads until the blank line that closes the head. Returns false on end of stream, on a read
// error, or once the head passes MAX_HEAD.
bool TestServer::read_request(int fd, SSL* ssl, std::string& head) {
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > MAX_HEAD) return false;
        const int n = ssl ? SSL_read(ssl, buffer, sizeof buffer) : static_cast<int>(::read(fd, buffer, sizeof buffer));
        if (n <= 0) return false;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool TestServer::send(int fd, SSL* ssl, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // At most 64 KiB per call, so the length fits the int that SSL_write takes and returns.
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - done, 1 << 16));
        const int n = ssl ? SSL_write(ssl, bytes.data() + done, chunk)
                          : static_cast<int>(::send(fd, bytes.data() + done, chunk, MSG_NOSIGNAL));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void TestServer::serve(int fd) {
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(tls_ ? SSL_new(tls_.get()) : nullptr, SSL_free);
    // Plain HTTP needs no handshake. With TLS, a failed SSL object, fd binding or handshake skips
    // straight to closing.
    bool ok = !tls_ || (ssl && SSL_set_fd(ssl.get(), fd) == 1 && SSL_accept(ssl.get()) == 1);
    std::string head;
    ok = ok && read_request(fd, ssl.get(), head);
    if (ok) {
        TestAnswer answer(404, "not here");
        {
            std::unique_lock lock(mutex_);
            // The request is recorded and waiters notified before the delay, so a test can see it
            // arrive while its answer is still held.
            ReceivedRequest request = parse_head(head);
            if (const auto found = answers_.find(request.target); found != answers_.end()) answer = found->second;
            requests_.push_back(std::move(request));
            changed_.notify_all();
            // Waits out the delay unless the destructor sets stopping_ first; a zero delay returns
            // at once. A worker woken by the stop sends nothing.
            changed_.wait_for(lock, answer.delay, [&] { return stopping_; });
            ok = !stopping_;
        }
        if (ok) {
            std::string response = "HTTP/1.1 " + std::to_string(answer.status) + " Test\r\nConnection: close\r\n";
            // Without Content-Length the client finds the end of the body only when the connection
            // closes, which Connection: close and the close below provide.
            if (answer.announce_length) response += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
            for (const auto& line : answer.headers) response += line + "\r\n";
            response += "\r\n";
            response += answer.body;
            // The TLS close notice is sent only after the whole reply went out.
            if (send(fd, ssl.get(), response) && ssl) SSL_shutdown(ssl.get());
        }
    }
    // The SSL object is freed before the socket it uses is closed.
    ssl.reset();
    std::lock_guard lock(mutex_);
    // The fd leaves open_fds_ under the lock before it is closed, so the destructor never shuts a
    // number the system may already have handed out again.
    open_fds_.erase(std::find(open_fds_.begin(), open_fds_.end(), fd));
    ::close(fd);
}

}  // namespace qb::test
