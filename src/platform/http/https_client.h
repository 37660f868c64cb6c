#pragma once
// HTTPS GET requests and nothing else: the only way the plug-in talks to the
// network. Every request verifies the peer's certificate and host name,
// speaks TLS 1.2 or later, follows redirects only to https addresses, ignores
// any proxy the environment names and reads a bounded body.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/transfer_stop.h"

namespace qb {
namespace curl {
struct Library;
}

struct HttpsSettings {
    // Overall, from the start of a request to the last byte of its body.
    std::chrono::milliseconds timeout{5000};
    std::chrono::milliseconds connect_timeout{30000};
    long max_redirects = 5;
    // A longer body fails the request rather than being cut.
    std::size_t max_body_bytes = 10u << 20;
    // Empty: the system's trusted roots.
    std::string ca_file;
    // Null: nothing stops the client but its time limits.
    TransferStop* stop = nullptr;
};

class HttpsClient {
  public:
    // None when libcurl cannot be loaded (which is logged) or the TLS and
    // transfer machinery cannot be set up.
    static std::unique_ptr<HttpsClient> create(HttpsSettings settings);
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // The body of a GET that sends "User-Agent" as its one header of its own.
    // None on any failure: an address that is not https (also after a
    // redirect), name resolution, connection, TLS, a time limit, a status of
    // 400 or above, a body over the limit, or the stop raised.
    std::optional<std::string> get(const std::string& url, const std::string& user_agent);

  private:
    HttpsClient(HttpsSettings settings, const curl::Library* curl, void* multi);

    HttpsSettings settings_;
    const curl::Library* curl_;
    void* multi_;
};

}  // namespace qb
