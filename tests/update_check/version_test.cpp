/*
 * Tests parse_version, is_newer_than_ours and trim_unicode_space as tables of inputs and expected
 * results, with SCOPED_TRACE naming the input of any failing case. As these cases pin it, parsing
 * takes one to three dot-separated decimal numbers, fills missing ones with zero, drops a suffix
 * that starts with - or +, and rejects anything else, so trimming has to happen before parsing.
 */
#include <gtest/gtest.h>

#include "update_check/unicode_space.h"
#include "update_check/version_triple.h"

namespace qb {
namespace {

TEST(ParseVersion, ReadsOneToThreeNumbersAndIgnoresSuffixes) {
    struct Case {
        std::string_view text;
        std::optional<VersionTriple> version;
    };
    // Leading zeros read as numbers ("007.01" is 7.1.0), the largest 64-bit unsigned value still
    // parses and one more fails, and surrounding spaces are rejected here because trimming is a
    // separate step.
    const Case cases[] = {
        {"2", VersionTriple{2, 0, 0}},
        {"1.4", VersionTriple{1, 4, 0}},
        {"1.0.3", VersionTriple{1, 0, 3}},
        {"1.0.2-beta", VersionTriple{1, 0, 2}},
        {"1.0.2+7", VersionTriple{1, 0, 2}},
        {"1.0.2-rc.1+build.5", VersionTriple{1, 0, 2}},
        {"007.01", VersionTriple{7, 1, 0}},
        {"18446744073709551615", VersionTriple{18446744073709551615u, 0, 0}},
        {"18446744073709551616", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1..2", std::nullopt},
        {"1.", std::nullopt},
        {".1", std::nullopt},
        {"V1.2", std::nullopt},
        {"1.2 ", std::nullopt},
        {" 1.2", std::nullopt},
        {"1.-2", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1.2a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(parse_version(c.text), c.version);
    }
}

// Compared as text "1.0.10" sorts before "1.0.9", so this case shows the fields are compared as
// numbers.
TEST(ParseVersion, ComparesNumbersNotTexts) {
    EXPECT_GT(*parse_version("1.0.10"), *parse_version("1.0.9"));
    EXPECT_GT(*parse_version("2"), *parse_version("1.99.99"));
    EXPECT_EQ(*parse_version("1.4"), *parse_version("1.4.0"));

    // Together these cases put our own version at or above 1.0.2 and below 1.0.3; since the suffix
    // is dropped, "1.0.3-rc1" counts as 1.0.3 and "1.0.2-rc1" as 1.0.2.
    EXPECT_TRUE(is_newer_than_ours("1.0.3"));
    EXPECT_TRUE(is_newer_than_ours("1.0.3-rc1"));
    EXPECT_TRUE(is_newer_than_ours("1.1"));
    EXPECT_FALSE(is_newer_than_ours("1.0.2"));
    EXPECT_FALSE(is_newer_than_ours("1.0.2-rc1"));
    EXPECT_FALSE(is_newer_than_ours("1.0.1"));
    // Text that does not parse is never reported as newer.
    EXPECT_FALSE(is_newer_than_ours("banana"));
}

// Spaces inside the text stay, and a zero-width character is not trimmed; text of only spaces, or
// empty text, trims to empty.
TEST(TrimUnicodeSpace, RemovesEveryKindOfSpaceAtBothEndsOnly) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    // clang-format off
    const Case cases[] = {
        {"1.1.0", "1.1.0"},
        {"  1.1.0\t\n", "1.1.0"},
        {"\xC2\xA0" "1.1.0" "\xE3\x80\x80", "1.1.0"},  // no-break and ideographic space
        {"\xE2\x80\xA8\xC2\x85" "1.1.0" "\xE2\x80\x83", "1.1.0"},  // line separator, NEL, em space
        {"1 .1", "1 .1"},
        {"\xE2\x80\x8B" "1.1", "\xE2\x80\x8B" "1.1"},  // a zero-width space is not white space
        {" \t ", ""},
        {"", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(trim_unicode_space(c.text), c.trimmed);
    }
}

}  // namespace
}  // namespace qb
