// One check against every kind of cache and every kind of answer: what it
// reports and what it leaves in the cache file.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>

#include "base/product.h"
#include "support/child_process.h"
#include "update_check/check_for_update.h"
#include "update_check/update_cache.h"
#include "update_check/update_check_fixture.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using test::TestAnswer;
using test::versions_list;

constexpr std::uint64_t NOW = 1'750'000'000;
const std::string MAKER(MAKER_URL);

std::string checked(std::uint64_t at) { return R"({"checked":)" + std::to_string(at) + "}"; }
std::string cache_with(std::uint64_t at, const std::string& url, const std::string& version) {
    return R"({"checked":)" + std::to_string(at) + R"(,"url":")" + url + R"(","version":")" + version + R"("})";
}

struct CheckForUpdateTest : ::testing::Test {
    test::LocalVersionsList list;
    test::TestServer plain{std::nullopt};
    // Two folders that do not exist yet: the check makes them.
    std::filesystem::path cache = list.dir.path() / "config/Tessaloom/Quillbend/update-check.json";

    void start_with(const std::optional<std::string>& text) {
        std::filesystem::remove(cache);
        if (text) test::write_text(cache, *text);
    }
};

TEST_F(CheckForUpdateTest, EveryCacheStateAgainstEveryAnswer) {
    struct CacheState {
        const char* name;
        std::optional<std::string> text;
        // A fresh cache answers on its own: no request, the file untouched.
        bool fresh;
        std::optional<UpdateInfo> cached_result;
    };
    const CacheState states[] = {
        {"absent", std::nullopt, false, {}},
        {"fresh, listing a newer version", cache_with(NOW - 3600, "https://cached.example/1.3.0", "1.3.0"), true,
         UpdateInfo{"1.3.0", "https://cached.example/1.3.0"}},
        {"fresh, listing nothing", checked(NOW - 3600), true, {}},
        {"stale by exactly a day", cache_with(NOW - 86400, "https://stale.example/1.2.0", "1.2.0"), false, {}},
        {"more than a day ahead", cache_with(NOW + 86401, "https://ahead.example/2.0.0", "2.0.0"), false, {}},
        {"broken", R"({"checked":17500)", false, {}},
    };

    const std::string page = "https://tessaloom.example/download/1.1.0";
    const std::string valid_list = versions_list("1.1.0", page);
    std::string largest = valid_list;
    largest.resize(10u << 20, ' ');
    std::string too_large = largest + ' ';

    struct Answer {
        const char* name;
        TestAnswer answer;
        std::optional<UpdateInfo> result;
        // None: the file is left as it was.
        std::optional<std::string> cache_after;
        bool slow = false;
    };
    // clang-format off
    const std::vector<Answer> answers = {
        {"newer", {200, valid_list}, UpdateInfo{"1.1.0", page}, cache_with(NOW, page, "1.1.0")},
        {"the same", {200, versions_list("1.0.2", page)}, {}, cache_with(NOW, page, "1.0.2")},
        {"older", {200, versions_list("1.0.1", page)}, {}, cache_with(NOW, page, "1.0.1")},
        {"malformed JSON", {200, R"({"quillbend":{"version":"1.1.0")"}, {}, checked(NOW)},
        {"a plain http page", {200, versions_list("1.1.0", "http://tessaloom.example/dl")}, UpdateInfo{"1.1.0", MAKER},
         cache_with(NOW, MAKER, "1.1.0")},
        {"a redirect to http", TestAnswer::redirect(plain.base_url() + test::VERSIONS_PATH), {}, {}},
        {"404", {404, valid_list}, {}, {}},
        {"10 MiB exactly", {200, largest}, UpdateInfo{"1.1.0", page}, cache_with(NOW, page, "1.1.0")},
        {"over 10 MiB", {200, too_large}, {}, {}},
        {"over 10 MiB, length not announced", TestAnswer(200, too_large).without_length(), {}, {}},
        {"slower than the time limit", TestAnswer(200, valid_list).after(UPDATE_TIMEOUT + 3s), {}, {}, true},
    };
    // clang-format on
    plain.answer(test::VERSIONS_PATH, {200, valid_list});

    for (const auto& state : states) {
        for (const auto& answer : answers) {
            // The slow answer costs the whole time limit; one cache state that
            // asks is enough to show it changes nothing.
            if (answer.slow && std::string(state.name) != "stale by exactly a day") continue;
            SCOPED_TRACE(std::string(state.name) + " / " + answer.name);
            start_with(state.text);
            list.lists(answer.answer);
            const std::size_t before = list.requests();

            const auto result = check_for_update_at(cache, NOW);

            EXPECT_EQ(list.requests() - before, state.fresh ? 0u : 1u);
            EXPECT_EQ(result, state.fresh ? state.cached_result : answer.result);
            const auto expected_file = state.fresh || !answer.cache_after ? state.text : answer.cache_after;
            EXPECT_EQ(test::read_text(cache), expected_file);
        }
    }
    EXPECT_EQ(plain.connections(), 0);
}

TEST_F(CheckForUpdateTest, ReadsTheCacheStrictly) {
    struct Case {
        const char* name;
        std::string text;
        bool asks;
        std::optional<UpdateInfo> result;
    };
    const std::string page = "https://cached.example/1.3.0";
    const UpdateInfo served{"1.1.0", "https://tessaloom.example/dl"};
    const Case cases[] = {
        {"a day ahead exactly still counts", cache_with(NOW + 86400, page, "1.3.0"), false, UpdateInfo{"1.3.0", page}},
        {"a second short of a day old", cache_with(NOW - 86399, page, "1.3.0"), false, UpdateInfo{"1.3.0", page}},
        {"our own version", cache_with(NOW - 60, page, "1.0.2"), false, {}},
        {"an unreadable version", cache_with(NOW - 60, page, "soon"), false, {}},
        {"a version without a page", R"({"checked":1749999000,"version":"1.3.0"})", false, {}},
        {"a cached page that is not https", cache_with(NOW - 60, "http://cached.example/x", "1.3.0"), false,
         UpdateInfo{"1.3.0", MAKER}},
        {"a cached script", cache_with(NOW - 60, "javascript:alert(1)", "1.3.0"), false, UpdateInfo{"1.3.0", MAKER}},
        {"other keys", R"({"checked":1749999000,"note":[1,2]})", false, {}},
        {"checked with a fraction", R"({"checked":1749999000.0})", true, served},
        {"checked with an exponent", R"({"checked":1.7499e9})", true, served},
        {"checked negative", R"({"checked":-1})", true, served},
        {"checked as text", R"({"checked":"1749999000"})", true, served},
        {"checked missing", R"({"url":"https://a.example","version":"1.3.0"})", true, served},
        {"checked past 64 bits", R"({"checked":18446744073709551616})", true, served},
        {"version of the wrong type", R"({"checked":1749999000,"url":"https://a.example","version":1.3})", true,
         served},
        {"url of the wrong type", R"({"checked":1749999000,"url":null,"version":"1.3.0"})", true, served},
        {"not an object", "[1749999000]", true, served},
        {"empty", "", true, served},
        {"not UTF-8", "{\"checked\":1749999000,\"version\":\"1.3\xff\"}", true, served},
    };
    list.lists({200, versions_list(served.version, served.url)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_with(c.text);
        const std::size_t before = list.requests();
        EXPECT_EQ(check_for_update_at(cache, NOW), c.result);
        EXPECT_EQ(list.requests() - before, c.asks ? 1u : 0u);
    }
}

TEST_F(CheckForUpdateTest, ReadsTheListedEntryAndNothingElse) {
    struct Case {
        const char* name;
        TestAnswer answer;
        std::optional<UpdateInfo> result;
        std::optional<std::string> cache_after;
    };
    const std::string page = "https://tessaloom.example/dl";
    // clang-format off
    const Case cases[] = {
        {"spaces around the version, an http page",
         {200, R"({"quillbend":{"version":" \u00a01.1.0\t\u3000","url":"http://tessaloom.example/dl"}})"},
         UpdateInfo{"1.1.0", MAKER}, cache_with(NOW, MAKER, "1.1.0")},
        {"a page that is just the scheme", {200, versions_list("1.1.0", "https://")}, UpdateInfo{"1.1.0", "https://"},
         cache_with(NOW, "https://", "1.1.0")},
        {"no page", {200, R"({"quillbend":{"version":"1.1.0"}})"}, UpdateInfo{"1.1.0", MAKER},
         cache_with(NOW, MAKER, "1.1.0")},
        {"a page of the wrong type", {200, R"({"quillbend":{"version":"1.1.0","url":7}})"},
         UpdateInfo{"1.1.0", MAKER}, cache_with(NOW, MAKER, "1.1.0")},
        {"a file page", {200, versions_list("1.1.0", "file:///etc/passwd")}, UpdateInfo{"1.1.0", MAKER},
         cache_with(NOW, MAKER, "1.1.0")},
        {"an https page in other case", {200, versions_list("1.1.0", "HTTPS://tessaloom.example/dl")},
         UpdateInfo{"1.1.0", MAKER}, cache_with(NOW, MAKER, "1.1.0")},
        {"a pre-release of ours", {200, versions_list("1.0.2-rc1", page)}, {}, cache_with(NOW, page, "1.0.2-rc1")},
        {"a pre-release of the next", {200, versions_list("1.0.3-rc1", page)}, UpdateInfo{"1.0.3-rc1", page},
         cache_with(NOW, page, "1.0.3-rc1")},
        {"a version that is a number", {200, R"({"quillbend":{"version":1.1,"url":"https://a.example"}})"}, {},
         checked(NOW)},
        {"an unreadable version", {200, versions_list("v1.2", page)}, {}, checked(NOW)},
        {"an entry that is not an object", {200, R"({"quillbend":"1.1.0"})"}, {}, checked(NOW)},
        {"no entry", {200, R"({"other":{"version":"2.0.0","url":"https://a.example"}})"}, {}, checked(NOW)},
        {"a list that is an array", {200, R"([{"quillbend":{"version":"2.0.0"}}])"}, {}, checked(NOW)},
        {"an empty body", {200, ""}, {}, checked(NOW)},
        {"a body that is not UTF-8", {200, "{\"quillbend\":{\"version\":\"1.1.0\",\"x\":\"\xc0\xaf\"}}"}, {}, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_with(std::nullopt);
        list.lists(c.answer);
        EXPECT_EQ(check_for_update_at(cache, NOW), c.result);
        EXPECT_EQ(test::read_text(cache), c.cache_after);
    }
}

TEST_F(CheckForUpdateTest, WithoutAHomeEveryCheckAsksAndNothingIsWritten) {
    list.lists({200, versions_list("1.1.0", "https://tessaloom.example/dl")});
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(check_for_update_at(std::nullopt, NOW), (UpdateInfo{"1.1.0", "https://tessaloom.example/dl"}));
    EXPECT_EQ(list.requests(), 2u);
    EXPECT_FALSE(std::filesystem::exists(list.dir.path() / "config"));
}

TEST_F(CheckForUpdateTest, AClockBefore1970ChecksNothing) {
    const std::string stale = cache_with(NOW - 90000, "https://stale.example", "1.2.0");
    start_with(stale);
    list.lists({200, versions_list("1.1.0", "https://tessaloom.example/dl")});
    EXPECT_EQ(check_for_update_at(cache, std::nullopt), std::nullopt);
    EXPECT_EQ(list.requests(), 0u);
    EXPECT_EQ(test::read_text(cache), stale);
}

TEST_F(CheckForUpdateTest, TheClockCheckUsesTheWallClock) {
    list.lists({200, versions_list("1.1.0", "https://tessaloom.example/dl")});
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_TRUE(check_for_update(cache));
    const auto written = read_update_cache(cache);
    ASSERT_TRUE(written);
    EXPECT_GE(written->checked, static_cast<std::uint64_t>(before));
    EXPECT_LE(written->checked, static_cast<std::uint64_t>(before) + 60);
}

// A full disk is stood in for by a file-size limit: the write fails part
// way, as it would with no space left.
TEST_F(CheckForUpdateTest, AFailedWriteLeavesTheOldCacheWhole) {
    const std::string old = cache_with(NOW - 90000, "https://stale.example/1.2.0", "1.2.0");
    start_with(old);
    EXPECT_TRUE(test::passes_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        EXPECT_FALSE(write_update_cache(cache, {NOW, UpdateInfo{"1.1.0", "https://tessaloom.example/dl"}}));
    }));
    EXPECT_EQ(test::read_text(cache), old);
    const auto entries = std::distance(std::filesystem::directory_iterator(cache.parent_path()), {});
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";

    EXPECT_TRUE(write_update_cache(cache, {NOW, std::nullopt}));
    EXPECT_EQ(test::read_text(cache), checked(NOW));
}

}  // namespace
}  // namespace qb
