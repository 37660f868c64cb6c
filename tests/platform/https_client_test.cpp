// The HTTPS client against a local server: what it fetches, and everything
// it must refuse to fetch.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/http/https_client.h"
#include "support/environment_guard.h"
#include "support/silent_name_server.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/test_server.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using test::TestAnswer;
using test::TestServer;

// Where a test is not about the time limit, one long enough that no answer
// it expects is cut short on a slow or busy machine.
HttpsSettings patient_settings() {
    // Only the timeout is changed; every other setting keeps its default.
    HttpsSettings settings;
    settings.timeout = 2min;
    return settings;
}

// Each test gets a fresh temporary directory, a certificate authority kept in it, and a TLS server
// whose certificate that authority issued. It also gets a plain server built without a
// certificate, which is the plain http target and proxy that tests expect never to be reached.
struct HttpsClientTest : ::testing::Test {
    test::TempDir dir;
    test::TestCertificateAuthority ca{dir.path()};
    TestServer server{ca.issue()};
    TestServer plain{std::nullopt};

    // The fixture's authority file is used only when the caller left the CA file empty, so tests
    // against the trusted server need not set it. A client that cannot be created is reported as a
    // test failure and also gives nullopt, just as a refused fetch does.
    std::optional<std::string> get(const std::string& url, HttpsSettings settings = patient_settings()) {
        if (settings.ca_file.empty()) settings.ca_file = ca.ca_file().string();
        const auto client = HttpsClient::create(std::move(settings));
        if (!client) {
            ADD_FAILURE() << "no client";
            return std::nullopt;
        }
        return client->get(url, "Quillbend/1.0.2");
    }
};

TEST_F(HttpsClientTest, FetchesTheBodyAndSendsItsUserAgent) {
    server.answer("/v.json", {200, R"({"a":1})"});
    EXPECT_EQ(get(server.base_url() + "/v.json"), R"({"a":1})");
    // The server records each request it receives. The header map's key is lower case, so the
    // lookup is "user-agent" whatever case the client sent.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/v.json");
    EXPECT_EQ(server.requests()[0].headers.at("user-agent"), "Quillbend/1.0.2");
}

// Each /rN redirects to /rN+1 and /r7 answers. From /r2 the client follows five redirects (r2 to
// r6) and arrives; from /r1 it needs six, one past the limit, so that fetch gives nullopt.
TEST_F(HttpsClientTest, FollowsUpToFiveHttpsRedirects) {
    for (int i = 1; i <= 6; ++i)
        server.answer("/r" + std::to_string(i), TestAnswer::redirect("/r" + std::to_string(i + 1)));
    server.answer("/r7", {200, "arrived"});
    EXPECT_EQ(get(server.base_url() + "/r2"), "arrived");  // r2..r6: five redirects
    EXPECT_EQ(get(server.base_url() + "/r1"), std::nullopt);
}

TEST_F(HttpsClientTest, FailsWhereTheAnswerCannotBeTrusted) {
    test::TempDir other_dir;
    const test::TestCertificateAuthority stranger(other_dir.path());
    TestServer untrusted(stranger.issue());
    // Issued by the trusted authority but for elsewhere.test, so only the host name check can
    // refuse this server.
    TestServer misnamed(ca.issue("DNS:elsewhere.test"));
    constexpr std::size_t LIMIT = 1000;
    for (auto* s : {&server, &plain, &untrusted, &misnamed}) s->answer("/ok", {200, "fine"});
    server.answer("/missing", {404, "gone"});
    server.answer("/broken", {500, "oops"});
    server.answer("/to-http", TestAnswer::redirect(plain.base_url() + "/ok"));
    server.answer("/to-file", TestAnswer::redirect("file:///etc/passwd"));
    // With LIMIT 1000, a body of exactly 1000 bytes is fetched. A body of 1001 bytes is refused
    // both with and without a Content-Length header. The unannounced 300000-byte body checks that
    // the client stops reading past the limit, not only that it checks an announced length.
    server.answer("/at-limit", {200, std::string(LIMIT, 'x')});
    server.answer("/over-limit", {200, std::string(LIMIT + 1, 'x')});
    server.answer("/over-limit-unannounced", TestAnswer(200, std::string(LIMIT + 1, 'x')).without_length());
    server.answer("/far-over-limit-unannounced", TestAnswer(200, std::string(LIMIT * 300, 'x')).without_length());

    struct Case {
        std::string name;
        std::string url;
        bool fetched;
    };
    const Case cases[] = {
        {"status 404", server.base_url() + "/missing", false},
        {"status 500", server.base_url() + "/broken", false},
        {"redirect to plain http", server.base_url() + "/to-http", false},
        {"redirect to a file", server.base_url() + "/to-file", false},
        {"plain http address", plain.base_url() + "/ok", false},
        {"certificate from an unknown authority", untrusted.base_url() + "/ok", false},
        {"certificate for another host name", misnamed.base_url() + "/ok", false},
        {"body at the limit", server.base_url() + "/at-limit", true},
        {"body over the announced limit", server.base_url() + "/over-limit", false},
        {"body over the limit, length not announced", server.base_url() + "/over-limit-unannounced", false},
        {"body far over the limit, length not announced", server.base_url() + "/far-over-limit-unannounced", false},
    };
    HttpsSettings settings = patient_settings();
    settings.max_body_bytes = LIMIT;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get(c.url, settings).has_value(), c.fetched);
    }
    // Both the redirect to plain http and the direct plain address must be refused before any
    // connection is made.
    EXPECT_EQ(plain.connections(), 0) << "nothing may reach a plain http server";
}

// Every proxy variable, in both cases, points at the plain server, and no_proxy is cleared so that
// no host is exempt. A connection to the plain server would mean a proxy was used.
TEST_F(HttpsClientTest, IgnoresProxiesTheEnvironmentNames) {
    server.answer("/ok", {200, "direct"});
    test::EnvironmentGuard env;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"})
        env.set(name, plain.base_url());
    env.unset("no_proxy");
    env.unset("NO_PROXY");
    EXPECT_EQ(get(server.base_url() + "/ok"), "direct");
    EXPECT_EQ(plain.connections(), 0);
}

// The server holds the answer until the test ends; the bound only has to
// tell the client's limit from that.
TEST_F(HttpsClientTest, GivesUpAtItsTimeLimit) {
    // The answer is held for an hour, so a fetch that returns within 60 s was ended by the 300 ms
    // limit.
    server.answer("/slow", TestAnswer(200, "late").after(1h));
    HttpsSettings settings;
    settings.timeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(get(server.base_url() + "/slow", settings), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
}

// The stopper raises the stop only once the server has seen the request, so the stop lands
// mid-transfer. If the request never arrives within 60 s, nothing raises the stop and the 10 min
// limit applies.
TEST_F(HttpsClientTest, ARaisedStopEndsTheTransferAndEveryLaterOne) {
    server.answer("/slow", TestAnswer(200, "late").after(1h));
    TransferStop stop;
    HttpsSettings settings;
    settings.ca_file = ca.ca_file().string();
    settings.timeout = 10min;
    settings.stop = &stop;
    const auto client = HttpsClient::create(settings);
    ASSERT_TRUE(client);
    std::thread stopper([&] {
        if (server.wait_for_requests(1, 60s)) stop.raise();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->get(server.base_url() + "/slow", "Quillbend/1.0.2"), std::nullopt);
    // Neither the server's hold nor the time limit could end it this soon.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s) << "the stop, not the time limit, ended it";
    stopper.join();

    // On the same client, the later fetch must fail too. The connection count staying at 1 shows
    // that it never reached the server.
    server.answer("/ok", {200, "fine"});
    EXPECT_EQ(client->get(server.base_url() + "/ok", "Quillbend/1.0.2"), std::nullopt);
    EXPECT_EQ(server.connections(), 1);
}

// A name lookup that no server answers would hold the resolver for a minute
// here. The client must end at its own limit or its stop all the same, and
// leave the lookup behind. The bound only has to tell that from the minute.
constexpr auto FAR_SOONER_THAN_THE_RESOLVER = 20s;

TEST(HttpsClientNameLookup, TheTimeLimitCoversALookupThatIsNeverAnswered) {
    // The lambda runs with a name server that never answers. An empty result means the system
    // refused to make the network namespace; the skip macro handles that case before the result is
    // dereferenced.
    const auto passed = test::passes_with_silent_name_server([](test::SilentNameServer& names) {
        HttpsSettings settings;
        settings.timeout = 300ms;
        const auto client = HttpsClient::create(settings);
        ASSERT_TRUE(client);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client->get(std::string("https://") + test::UNRESOLVABLE_HOST + "/v.json", "Quillbend/1.0.2"),
                  std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - start, FAR_SOONER_THAN_THE_RESOLVER);
        // A zero wait only checks that the query has already arrived. This shows the 300 ms limit
        // cut short a real lookup, not some earlier failure.
        EXPECT_TRUE(names.wait_for_query(0ms)) << "the lookup went to the silent server";
    });
    QB_SKIP_UNLESS_PERMITTED(passed, "this system does not let a test make a network namespace");
    EXPECT_TRUE(*passed);
}

TEST(HttpsClientNameLookup, ARaisedStopEndsALookupThatIsNeverAnswered) {
    const auto passed = test::passes_with_silent_name_server([](test::SilentNameServer& names) {
        TransferStop stop;
        HttpsSettings settings;
        settings.timeout = 10min;
        settings.stop = &stop;
        const auto client = HttpsClient::create(settings);
        ASSERT_TRUE(client);
        // The stop is raised once the silent server has the query, so it arrives while the lookup
        // is pending. The 10 min limit cannot be what ends the fetch within 20 s.
        std::thread stopper([&] {
            if (names.wait_for_query(60s)) stop.raise();
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client->get(std::string("https://") + test::UNRESOLVABLE_HOST + "/v.json", "Quillbend/1.0.2"),
                  std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - start, FAR_SOONER_THAN_THE_RESOLVER);
        stopper.join();
    });
    QB_SKIP_UNLESS_PERMITTED(passed, "this system does not let a test make a network namespace");
    EXPECT_TRUE(*passed);
}

}  // namespace
}  // namespace qb
