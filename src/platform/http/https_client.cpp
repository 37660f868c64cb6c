#include "platform/http/https_client.h"

#include "platform/http/curl_library.h"

namespace qb {
namespace {

// How long one poll may sleep when nothing happens; a stop wakes it sooner
// and the transfer's own deadlines cut it short.
constexpr int POLL_MS = 1000;

struct EasyDeleter {
    const curl::Library* curl;
    void operator()(CURL* easy) const noexcept { curl->easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// Collects the body up to its limit. Refusing a chunk makes the transfer fail
// at once, so an endless or oversized answer never fills memory.
struct BodySink {
    std::string body;
    std::size_t limit;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t bytes = size * count;
    if (bytes > sink->limit - sink->body.size()) return 0;
    try {
        sink->body.append(data, bytes);
    } catch (...) {
        return 0;
    }
    return bytes;
}

bool configure(const curl::Library& curl, CURL* easy, const HttpsSettings& settings, const std::string& url,
               const std::string& user_agent, BodySink& sink) {
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl.easy_setopt(easy, option, value) == CURLE_OK; };
    set(CURLOPT_URL, url.c_str());
    // Plain http, file or any other scheme is refused, also where a redirect
    // points, so nothing the server says can send the request elsewhere.
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, settings.max_redirects);
    // An empty proxy turns proxies off; left unset, http_proxy and friends in
    // the host's environment would route the request through them.
    set(CURLOPT_PROXY, "");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!settings.ca_file.empty()) {
        set(CURLOPT_CAINFO, settings.ca_file.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    // Signals belong to the host; timeouts must not be delivered through them.
    set(CURLOPT_NOSIGNAL, 1L);
    // A name lookup runs on a thread of libcurl's own, which the system's
    // resolver may hold far past our time limit. Ending the transfer leaves
    // that thread to finish on its own rather than waiting for it, so the
    // limit and a stop cover the lookup too. A libcurl too old to know this
    // still works; ending a transfer then waits for its lookup.
    curl.easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_USERAGENT, user_agent.c_str());
    // A server that announces a larger body is turned away before it sends it.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.max_body_bytes));
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    return ok;
}

}  // namespace

std::unique_ptr<HttpsClient> HttpsClient::create(HttpsSettings settings) {
    const curl::Library* curl = curl::library();
    if (!curl) return nullptr;
    // Counted by libcurl: each client's init is matched by the cleanup in its
    // destructor, so nothing of it stays set up between checks.
    if (curl->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    CURLM* multi = curl->multi_init();
    if (!multi) {
        curl->global_cleanup();
        return nullptr;
    }
    std::unique_ptr<HttpsClient> client(new (std::nothrow) HttpsClient(std::move(settings), curl, multi));
    if (!client) {
        curl->multi_cleanup(multi);
        curl->global_cleanup();
        return nullptr;
    }
    if (client->settings_.stop) client->settings_.stop->attach(curl, multi);
    return client;
}

HttpsClient::HttpsClient(HttpsSettings settings, const curl::Library* curl, void* multi)
    : settings_(std::move(settings)), curl_(curl), multi_(multi) {}

HttpsClient::~HttpsClient() {
    if (settings_.stop) settings_.stop->detach();
    curl_->multi_cleanup(static_cast<CURLM*>(multi_));
    curl_->global_cleanup();
}

std::optional<std::string> HttpsClient::get(const std::string& url, const std::string& user_agent) {
    TransferStop* stop = settings_.stop;
    if (stop && stop->raised()) return std::nullopt;
    const curl::Library& curl = *curl_;
    auto* multi = static_cast<CURLM*>(multi_);
    const Easy easy(curl.easy_init(), EasyDeleter{curl_});
    if (!easy) return std::nullopt;
    BodySink sink{{}, settings_.max_body_bytes};
    if (!configure(curl, easy.get(), settings_, url, user_agent, sink)) return std::nullopt;
    if (curl.multi_add_handle(multi, easy.get()) != CURLM_OK) return std::nullopt;

    // Driven step by step rather than with one blocking call, so that a stop
    // raised from another thread ends the transfer within one step.
    std::optional<CURLcode> result;
    while (!result) {
        if (stop && stop->raised()) break;
        int running = 0;
        if (curl.multi_perform(multi, &running) != CURLM_OK) break;
        int queued = 0;
        while (const CURLMsg* message = curl.multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get()) result = message->data.result;
        if (result || running == 0) break;
        if (curl.multi_poll(multi, nullptr, 0, POLL_MS, nullptr) != CURLM_OK) break;
    }
    curl.multi_remove_handle(multi, easy.get());
    if (!result || *result != CURLE_OK) return std::nullopt;

    long status = 0;
    if (curl.easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status >= 400)
        return std::nullopt;
    return std::move(sink.body);
}

}  // namespace qb
