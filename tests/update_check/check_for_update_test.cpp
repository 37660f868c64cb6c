// One check against every kind of cache and every kind of answer: what it
// reports and what it leaves in the cache file.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "base/product.h"
#include "support/child_process.h"
#include "update_check/check_for_update.h"
#include "update_check/shallow_json.h"
#include "update_check/update_cache.h"
#include "update_check/update_check_fixture.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using test::TestAnswer;
using test::versions_list;

// Fixed clock in seconds, passed as "now" to each check. This makes freshness bounds exact: NOW -
// 86399 counts as fresh, while NOW - 86400 does not.
constexpr std::uint64_t NOW = 1'750'000'000;
// The page reported in place of any listed or cached page that fails the checks. The version is
// still reported with it, as the http, script and over-long page cases show.
const std::string MAKER(MAKER_URL);

// An https page or a newer version of exactly the given length in bytes.
std::string long_page(std::size_t bytes) {
    // A valid https prefix padded with 'p' up to the requested size. It is only called with sizes
    // well above the prefix, so resize always pads and never truncates.
    std::string page = "https://tessaloom.example/";
    page.resize(bytes, 'p');
    return page;
}
std::string version_of(std::size_t bytes) {
    // A pre-release tag padded with 'b'. With this, 32 bytes is accepted and 33 bytes is refused.
    std::string version = "1.1.0-";
    version.resize(bytes, 'b');
    return version;
}

// A versions list for 1.1.0 with another entry holding arrays nested so that
// the deepest sits at the given depth below the root.
std::string nested_list(std::size_t depth) {
    // The root object adds one level above the brackets, so nested_list(d) nests d + 1 containers
    // in all. That is why MAX_JSON_DEPTH - 1 passes and MAX_JSON_DEPTH fails.
    return R"({"quillbend":{"version":"1.1.0","url":"https://tessaloom.example/dl"},"other":)" +
           std::string(depth, '[') + std::string(depth, ']') + "}";
}

// The cache text a check writes when it got a readable answer that listed nothing usable: only the
// time of the check, with no version or page.
std::string checked(std::uint64_t at) { return R"({"checked":)" + std::to_string(at) + "}"; }
// Nothing is escaped here. Callers that want escapes in the stored JSON pass them already written,
// as in "\\n".
std::string cache_with(std::uint64_t at, const std::string& url, const std::string& version) {
    return R"({"checked":)" + std::to_string(at) + R"(,"url":")" + url + R"(","version":")" + version + R"("})";
}

// Each test shares one local versions list, whose folder holds the cache path below.
struct CheckForUpdateTest : ::testing::Test {
    test::LocalVersionsList list;
    // The http server that the redirect answer points at. The big table ends by asserting that it
    // never received a connection.
    test::TestServer plain{std::nullopt};
    // Two folders that do not exist yet: the check makes them.
    std::filesystem::path cache = list.dir.path() / "config/Tessaloom/Quillbend/update-check.json";

    // nullopt stands for "no cache file". Any earlier file is removed first, so no case sees the
    // one before it.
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
    // Freshness runs from a day in the past to a day ahead. NOW - 86400 is already stale, and NOW
    // + 86401 is too far ahead; either way the check asks the server.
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
    // Trailing spaces keep the body valid JSON, so "largest" is a readable list of exactly
    // UPDATE_MAX_BODY_BYTES. One more byte must be refused.
    std::string largest = valid_list;
    largest.resize(UPDATE_MAX_BODY_BYTES, ' ');
    std::string too_large = largest + ' ';

    struct Answer {
        const char* name;
        TestAnswer answer;
        std::optional<UpdateInfo> result;
        // None: the file is left as it was.
        std::optional<std::string> cache_after;
        // An answer the server holds until the test ends, against a short
        // time limit. The limit may run out before the request is through on
        // a busy machine; the outcome is the same either way.
        bool held = false;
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
        {"64 KiB exactly", {200, largest}, UpdateInfo{"1.1.0", page}, cache_with(NOW, page, "1.1.0")},
        {"over 64 KiB", {200, too_large}, {}, {}},
        {"over 64 KiB, length not announced", TestAnswer(200, too_large).without_length(), {}, {}},
        {"64 KiB of brackets", {200, std::string(UPDATE_MAX_BODY_BYTES, '[')}, {}, checked(NOW)},
        {"slower than the time limit", TestAnswer(200, valid_list).after(1h), {}, {}, true},
    };
    // clang-format on
    plain.answer(test::VERSIONS_PATH, {200, valid_list});

    for (const auto& state : states) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(state.name) + " / " + answer.name);
            start_with(state.text);
            list.lists(answer.answer);
            test::limit_update_check_time(answer.held ? 300ms : test::LOCAL_CHECK_TIME_LIMIT);

            const auto result = check_for_update_at(cache, NOW);

            // A held request may time out before the server counts it. For that reason the request
            // count is only checked when the cache is fresh or the answer is not held.
            if (state.fresh || !answer.held) {
                EXPECT_EQ(list.requests(), state.fresh ? 0u : 1u);
            }
            // A fresh cache wins over any answer. Otherwise the result comes only from what the
            // server sent.
            EXPECT_EQ(result, state.fresh ? state.cached_result : answer.result);
            // Failures with no cache_after (404, the redirect, oversize bodies, time-outs) leave
            // even a broken or stale file exactly as it was.
            const auto expected_file = state.fresh || !answer.cache_after ? state.text : answer.cache_after;
            EXPECT_EQ(test::read_text(cache), expected_file);
        }
    }
    // The redirect to plain http must be refused without following it.
    EXPECT_EQ(plain.connections(), 0);
}

// Cache files that are readable but hold a bad page or version still answer without asking. Files
// with a bad "checked" value, the wrong shape or an unreadable encoding count as absent, so the
// server is asked.
TEST_F(CheckForUpdateTest, ReadsTheCacheStrictly) {
    struct Case {
        const char* name;
        std::string text;
        bool asks;
        std::optional<UpdateInfo> result;
    };
    const std::string page = "https://cached.example/1.3.0";
    // The server lists this entry so that any re-ask shows up in the result as "served", not as
    // the cached entry.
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
        {"a cached page with a blank", cache_with(NOW - 60, "https://cached.example/a b", "1.3.0"), false,
         UpdateInfo{"1.3.0", MAKER}},
        {"a cached page of 2049 bytes", cache_with(NOW - 60, long_page(2049), "1.3.0"), false,
         UpdateInfo{"1.3.0", MAKER}},
        {"a cached page of 2048 bytes", cache_with(NOW - 60, long_page(2048), "1.3.0"), false,
         UpdateInfo{"1.3.0", long_page(2048)}},
        {"a cached version with line breaks", cache_with(NOW - 60, page, "1.3.0-\\nSECURITY\\nALERT"), false, {}},
        {"a cached version of 17,000 bytes", cache_with(NOW - 60, page, "1.3.0-" + std::string(17000, 'x')), false, {}},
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
        {"nested deeper than allowed",
         R"({"checked":1749999000,"x":)" + std::string(MAX_JSON_DEPTH, '[') + std::string(MAX_JSON_DEPTH, ']') + "}",
         true, served},
    };
    // One answer is served for all cases, and the request counter is never reset, so each case
    // compares the count against its own starting value.
    list.lists({200, versions_list(served.version, served.url)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_with(c.text);
        const std::size_t before = list.requests();
        EXPECT_EQ(check_for_update_at(cache, NOW), c.result);
        EXPECT_EQ(list.requests() - before, c.asks ? 1u : 0u);
    }
}

// In a child process, so a cache read that waits on a pipe fails the test
// instead of hanging it.
TEST(UpdateCacheFile, OnlyASmallRegularFileCounts) {
    // The check runs in a child process because reading a pipe nobody writes to could block
    // forever.
    EXPECT_TRUE(test::passes_in_child([] {
        test::LocalVersionsList list;
        const UpdateInfo served{"1.1.0", "https://tessaloom.example/dl"};
        list.lists({200, versions_list(served.version, served.url)});
        const std::filesystem::path cache = list.dir.path() / "update-check.json";
        const std::string fresh = cache_with(NOW - 60, "https://cached.example/1.3.0", "1.3.0");
        std::string largest = fresh;
        // Padded with spaces to exactly MAX_UPDATE_CACHE_BYTES, so it still reads as the fresh
        // entry. One byte more must make the file be ignored.
        largest.resize(MAX_UPDATE_CACHE_BYTES, ' ');

        struct Case {
            const char* name;
            std::function<void()> make;
            bool counts;
        };
        // Pipes, links to devices, folders and over-long files are all treated as no cache, so the
        // check asks the server. A link to a small regular file is followed and read.
        const Case cases[] = {
            {"a pipe nobody writes", [&] { ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0); }, false},
            {"a link to an endless device", [&] { std::filesystem::create_symlink("/dev/zero", cache); }, false},
            {"a folder", [&] { std::filesystem::create_directory(cache); }, false},
            {"a byte over the limit", [&] { test::write_text(cache, largest + ' '); }, false},
            {"at the limit", [&] { test::write_text(cache, largest); }, true},
            {"a link to a small file",
             [&] {
                 test::write_text(list.dir.path() / "elsewhere.json", fresh);
                 std::filesystem::create_symlink(list.dir.path() / "elsewhere.json", cache);
             },
             true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // remove_all, not remove, because the folder case leaves a directory at the cache
            // path.
            std::filesystem::remove_all(cache);
            c.make();
            const std::size_t before = list.requests();
            const UpdateInfo cached{"1.3.0", "https://cached.example/1.3.0"};
            EXPECT_EQ(check_for_update_at(cache, NOW), c.counts ? cached : served);
            EXPECT_EQ(list.requests() - before, c.counts ? 0u : 1u);
        }
    }));
}

// Only the product's own entry is read from the versions list. The version is trimmed of
// surrounding blanks, including non-ASCII spaces, and must then be short and made of allowed ASCII
// characters, or nothing is reported.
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
        {"a page that is just the scheme", {200, versions_list("1.1.0", "https://")}, UpdateInfo{"1.1.0", MAKER},
         cache_with(NOW, MAKER, "1.1.0")},
        {"a page with a blank", {200, versions_list("1.1.0", "https://tessaloom.example/a b")},
         UpdateInfo{"1.1.0", MAKER}, cache_with(NOW, MAKER, "1.1.0")},
        {"a page with a control character", {200, versions_list("1.1.0", "https://tessaloom.example/\\u0007")},
         UpdateInfo{"1.1.0", MAKER}, cache_with(NOW, MAKER, "1.1.0")},
        {"a page reversed by an override", {200, versions_list("1.1.0", "https://tessaloom.example/\\u202egpj.exe")},
         UpdateInfo{"1.1.0", MAKER}, cache_with(NOW, MAKER, "1.1.0")},
        {"a page of 2048 bytes", {200, versions_list("1.1.0", long_page(2048))}, UpdateInfo{"1.1.0", long_page(2048)},
         cache_with(NOW, long_page(2048), "1.1.0")},
        {"a page of 2049 bytes", {200, versions_list("1.1.0", long_page(2049))}, UpdateInfo{"1.1.0", MAKER},
         cache_with(NOW, MAKER, "1.1.0")},
        {"a page of 17,000 bytes", {200, versions_list("1.1.0", long_page(17000))}, UpdateInfo{"1.1.0", MAKER},
         cache_with(NOW, MAKER, "1.1.0")},
        {"a version of 32 bytes", {200, versions_list(version_of(32), page)}, UpdateInfo{version_of(32), page},
         cache_with(NOW, page, version_of(32))},
        {"a version of 33 bytes", {200, versions_list(version_of(33), page)}, {}, checked(NOW)},
        {"a version of 17,000 bytes", {200, versions_list(version_of(17000), page)}, {}, checked(NOW)},
        {"a version with line breaks", {200, versions_list("1.1.0-\\nSECURITY\\nALERT", page)}, {}, checked(NOW)},
        {"a version with a NUL", {200, versions_list("1.1.0-\\u0000x", page)}, {}, checked(NOW)},
        {"a version with a blank inside", {200, versions_list("1.1.0-be ta", page)}, {}, checked(NOW)},
        {"a version with a letter beyond ASCII", {200, versions_list("1.1.0-\\u03b2", page)}, {}, checked(NOW)},
        {"a version with every character allowed", {200, versions_list("1.1.0-Rc.2+Build-7.z", page)},
         UpdateInfo{"1.1.0-Rc.2+Build-7.z", page}, cache_with(NOW, page, "1.1.0-Rc.2+Build-7.z")},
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
        {"other entries nested as deep as allowed", {200, nested_list(MAX_JSON_DEPTH - 1)}, UpdateInfo{"1.1.0", page},
         cache_with(NOW, page, "1.1.0")},
        {"other entries nested deeper", {200, nested_list(MAX_JSON_DEPTH)}, {}, checked(NOW)},
        {"a body that is not UTF-8", {200, "{\"quillbend\":{\"version\":\"1.1.0\",\"x\":\"\xc0\xaf\"}}"}, {}, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts without a cache, so each one asks the server and the written file
        // shows exactly what that answer stores.
        start_with(std::nullopt);
        list.lists(c.answer);
        EXPECT_EQ(check_for_update_at(cache, NOW), c.result);
        // A body that is not UTF-8 writes nothing at all, unlike a body that is merely malformed.
        EXPECT_EQ(test::read_text(cache), c.cache_after);
    }
}

// Without a cache path nothing can be remembered, so two checks make two requests and no config
// folder appears.
TEST_F(CheckForUpdateTest, WithoutAHomeEveryCheckAsksAndNothingIsWritten) {
    list.lists({200, versions_list("1.1.0", "https://tessaloom.example/dl")});
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(check_for_update_at(std::nullopt, NOW), (UpdateInfo{"1.1.0", "https://tessaloom.example/dl"}));
    EXPECT_EQ(list.requests(), 2u);
    EXPECT_FALSE(std::filesystem::exists(list.dir.path() / "config"));
}

// A nullopt clock makes the check give up before reading or asking. Even a cache stale by 90000
// seconds stays untouched.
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
    // Taken before the call. The stored time must then fall between this and 60 seconds later,
    // which leaves room for a slow run.
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_TRUE(check_for_update(cache));
    const auto written = read_update_cache(cache);
    ASSERT_TRUE(written);
    EXPECT_GE(written->checked, static_cast<std::uint64_t>(before));
    EXPECT_LE(written->checked, static_cast<std::uint64_t>(before) + 60);
}

// Under a file-creation mask that would let everyone in.
TEST_F(CheckForUpdateTest, TheCacheAndItsFoldersAreTheUsersAlone) {
    list.lists({200, versions_list("1.1.0", "https://tessaloom.example/dl")});
    // With a zero mask, the 0600 and 0700 modes checked below can only come from the modes the
    // check sets itself.
    const mode_t mask = ::umask(0);
    check_for_update_at(cache, NOW);
    ::umask(mask);
    const auto mode = [](const std::filesystem::path& p) {
        struct stat info {};
        return ::stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(mode(cache), 0600u);
    // The walk goes from the cache's folder up to, but not including, the test's own folder, which
    // covers each folder the check created.
    for (auto folder = cache.parent_path(); folder != list.dir.path(); folder = folder.parent_path()) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(mode(folder), 0700u);
    }
}

// A full disk is stood in for by a file-size limit: the write fails part
// way, as it would with no space left.
TEST_F(CheckForUpdateTest, AFailedWriteLeavesTheOldCacheWhole) {
    // A full write would need more than the 16-byte limit set below, so it fails part way through.
    const std::string old = cache_with(NOW - 90000, "https://stale.example/1.2.0", "1.2.0");
    start_with(old);
    EXPECT_TRUE(test::passes_in_child([&] {
        // Ignoring SIGXFSZ turns the over-limit write into an error return instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        EXPECT_FALSE(write_update_cache(cache, {NOW, UpdateInfo{"1.1.0", "https://tessaloom.example/dl"}}));
    }));
    // The old cache survives whole, and the folder holds only that file. Together these show the
    // write goes elsewhere first and leaves nothing behind when it fails.
    EXPECT_EQ(test::read_text(cache), old);
    const auto entries = std::distance(std::filesystem::directory_iterator(cache.parent_path()), {});
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";

    // Back in the parent with no limit, writing an entry with no update stores just the checked
    // time, matching checked(NOW) byte for byte.
    EXPECT_TRUE(write_update_cache(cache, {NOW, std::nullopt}));
    EXPECT_EQ(test::read_text(cache), checked(NOW));
}

}  // namespace
}  // namespace qb
