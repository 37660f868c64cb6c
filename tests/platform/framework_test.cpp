#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/framework/bounded_queue.h"
#include "platform/framework/flush_to_zero.h"
#include "platform/framework/param.h"
#include "platform/framework/smoother.h"
#include "platform/framework/text_parse.h"
#include "platform/framework/web_link.h"

using namespace qb::fw;

TEST(ParseDecimal, AcceptsOnlyPlainDecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // clang-format off
    const Case cases[] = {
        {"7", 7.0},   {"+7", 7.0},    {"-12.5", -12.5}, {".5", 0.5},         {"5.", 5.0},
        {"1e2", 100}, {"1E-1", 0.1},  {"", {}},         {" 7", {}},          {"7 ", {}},
        {"inf", {}},  {"nan", {}},    {"0x10", {}},     {"1e", {}},          {"--1", {}},
        {".", {}},    {"1e999", {}},  {"12a", {}},      {"+", {}},           {"1.2.3", {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parse_decimal(c.text);
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_DOUBLE_EQ(*got, *c.value);
        }
    }
}

TEST(FormatFixed, RoundsTiesToEvenAndHidesNegativeZero) {
    EXPECT_EQ(format_fixed(0.5, 0), "0");
    EXPECT_EQ(format_fixed(1.5, 0), "2");
    EXPECT_EQ(format_fixed(2.5, 0), "2");
    EXPECT_EQ(format_fixed(-0.0, 0), "0");
    EXPECT_EQ(format_fixed(-0.4, 0), "0");
    EXPECT_EQ(format_fixed(-12.0, 0), "-12");
}

TEST(LinearSmoother, StepsLinearlyAndLandsExactlyOnTarget) {
    LinearSmoother s(20.0f, 0.0f);
    s.set_sample_rate(48000.0f);
    EXPECT_EQ(s.ramp_steps(), 960);
    s.set_target(1.0f);
    float last = 0.0f;
    for (int i = 0; i < 959; ++i) {
        const float v = s.next();
        EXPECT_GT(v, last);
        last = v;
    }
    EXPECT_LT(last, 1.0f);
    EXPECT_EQ(s.next(), 1.0f);
    EXPECT_EQ(s.next(), 1.0f);
    // A jump (activation) takes the target at once.
    s.set_target(0.25f);
    s.next();
    s.set_sample_rate(44100.0f);
    EXPECT_EQ(s.ramp_steps(), 882);
    EXPECT_EQ(s.next(), 0.25f);
}

TEST(Params, RefuseNonFiniteValuesAndClampTheRest) {
    FloatParamConfig config;
    config.id = "x";
    config.range = {-50.0f, 50.0f, 1.0f};
    config.step = 1.0f;
    FloatParameter p(config);
    // A plain value (a saved state's) keeps its fraction; a normalised value
    // or a text lands on the step.
    EXPECT_TRUE(p.set_value(7.4f));
    EXPECT_EQ(p.value(), 7.4f);
    EXPECT_TRUE(p.set_normalized(0.574f));
    EXPECT_EQ(p.value(), 7.0f);
    EXPECT_EQ(p.value_from_text("7.4"), 7.0f);
    EXPECT_FALSE(p.set_value(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(p.set_value(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(p.set_normalized(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(p.value(), 7.0f);
    EXPECT_TRUE(p.set_value(1e9f));
    EXPECT_EQ(p.value(), 50.0f);
    EXPECT_TRUE(p.set_normalized(0.498f));  // rounds to -0, stored as +0
    EXPECT_FALSE(std::signbit(p.value()));
    EXPECT_TRUE(p.set_value(-0.0f));
    EXPECT_FALSE(std::signbit(p.value()));

    ChoiceParameter c("c", "C", {"a", "b", "c", "d"}, 2);
    EXPECT_FLOAT_EQ(c.normalized(), 2.0f / 3.0f);
    EXPECT_TRUE(c.set_normalized(0.5f));  // 1.5 rounds half away from zero
    EXPECT_EQ(c.index(), 2);
    EXPECT_TRUE(c.set_value(99.0f));
    EXPECT_EQ(c.index(), 3);
    EXPECT_FALSE(c.set_value(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(c.index(), 3);

    BoolParameter b("b", "B", false);
    EXPECT_TRUE(b.set_normalized(0.51f));
    EXPECT_TRUE(b.on());
    EXPECT_TRUE(b.set_normalized(0.5f));
    EXPECT_FALSE(b.on());
}

// 0..1 from 0.5, smoothed over 20 ms.
FloatParamConfig smoothed_half() {
    FloatParamConfig config;
    config.id = std::string(1, 'm');  // not from a literal: GCC 12 at -O3 warns falsely on that copy here
    config.smoothing_ms = 20.0f;
    config.default_value = 0.5f;
    return config;
}

// Two writers at once (a state load beside the host's events): whatever the
// interleaving, the smoother ends aimed at the value every reader sees. The
// writers are let go together each round, so that they collide often where
// there are cores for both; where there are fewer cores than the test's three
// threads, a thread that keeps waiting hands its core over, since a bare spin
// there would wait out whole time slices every round.
TEST(Params, TwoWritersLeaveTheValueAndTheSmoothersTargetAgreeing) {
    FloatParameter f(smoothed_half());
    f.set_sample_rate(48000.0f);
    constexpr int ROUNDS = 20000;
    std::atomic<int> go{0};
    std::atomic<int> done{0};
    auto wait_until_at_least = [](const std::atomic<int>& counter, int target) {
        constexpr int SPINS_BEFORE_YIELDING = 1000;
        for (int spins = 0; counter.load(std::memory_order_acquire) < target; ++spins)
            if (spins >= SPINS_BEFORE_YIELDING) std::this_thread::yield();
    };
    auto writer = [&](float mine) {
        for (int round = 1; round <= ROUNDS; ++round) {
            wait_until_at_least(go, round);
            f.set_value(mine + static_cast<float>(round % 7) / 100.0f);
            done.fetch_add(1, std::memory_order_acq_rel);
        }
    };
    std::thread a(writer, 0.1f), b(writer, 0.6f);
    int disagreements = 0;
    for (int round = 1; round <= ROUNDS; ++round) {
        go.store(round, std::memory_order_release);
        wait_until_at_least(done, 2 * round);
        if (f.smoother().target() != f.value()) ++disagreements;
    }
    a.join();
    b.join();
    EXPECT_EQ(disagreements, 0);
}

// The offset rides on whatever sets the value later; the value underneath
// stays readable for a saved state, and a smoother glides to the sum.
TEST(Params, ModulationRidesOnTheValue) {
    FloatParameter f(smoothed_half());
    f.set_sample_rate(48000.0f);
    EXPECT_TRUE(f.set_modulation(0.25f));
    EXPECT_FALSE(f.set_modulation(0.25f));  // already in force
    EXPECT_FALSE(f.set_modulation(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(f.value(), 0.75f);
    EXPECT_EQ(f.normalized(), 0.75f);
    EXPECT_EQ(f.unmodulated_value(), 0.5f);
    EXPECT_EQ(f.smoother().target(), 0.75f);
    EXPECT_EQ(f.smoother().steps_left(), 960);
    EXPECT_TRUE(f.set_value(0.9f));  // the sum is clamped into the range
    EXPECT_EQ(f.value(), 1.0f);
    EXPECT_EQ(f.unmodulated_value(), 0.9f);
    EXPECT_EQ(f.smoother().target(), 1.0f);
    EXPECT_TRUE(f.set_modulation(0.0f));
    EXPECT_EQ(f.value(), 0.9f);
    EXPECT_EQ(f.smoother().target(), 0.9f);

    ChoiceParameter c("c", "C", {"a", "b", "c", "d"}, 3);
    EXPECT_TRUE(c.set_modulation(-1.0f / 3.0f));
    EXPECT_EQ(c.index(), 2);
    EXPECT_EQ(c.unmodulated_value(), 3.0f);
    EXPECT_TRUE(c.set_modulation(-5.0f));
    EXPECT_EQ(c.index(), 0);

    BoolParameter b("b", "B", false);
    EXPECT_TRUE(b.set_modulation(0.6f));
    EXPECT_TRUE(b.on());
    EXPECT_EQ(b.unmodulated_value(), 0.0f);
}

// An offset whose effect the clamp or a choice's rounding swallows is kept
// for later values but changes nothing now: no report, no glide restarted.
TEST(Params, ModulationThatLeavesTheValueChangesNothing) {
    FloatParameter f(smoothed_half());
    f.set_sample_rate(48000.0f);
    EXPECT_TRUE(f.set_modulation(0.5f));  // to 1.0, gliding
    f.next_smoothed();
    EXPECT_FALSE(f.set_modulation(0.75f));  // still 1.0 after the clamp
    EXPECT_EQ(f.smoother().steps_left(), 959);
    EXPECT_EQ(f.modulation(), 0.75f);
    EXPECT_TRUE(f.set_value(0.0f));  // the kept offset counts for the new value
    EXPECT_EQ(f.value(), 0.75f);

    ChoiceParameter c("c", "C", {"a", "b", "c", "d"}, 2);
    EXPECT_FALSE(c.set_modulation(0.1f));  // a tenth of the range rounds back to index 2
    EXPECT_EQ(c.index(), 2);
    EXPECT_TRUE(c.set_modulation(0.2f));
    EXPECT_EQ(c.index(), 3);

    BoolParameter b("b", "B", true);
    EXPECT_FALSE(b.set_modulation(0.4f));
}

TEST(SkewedRange, MapsBothWays) {
    const FloatRange r{20.0f, 250.0f, 0.5f};
    EXPECT_FLOAT_EQ(r.normalize(20.0f), 0.0f);
    EXPECT_FLOAT_EQ(r.normalize(250.0f), 1.0f);
    EXPECT_FLOAT_EQ(r.normalize(20.0f + 230.0f * 0.25f), 0.5f);
    EXPECT_FLOAT_EQ(r.denormalize(0.5f), 20.0f + 230.0f * 0.25f);
}

TEST(BoundedQueue, RefusesWhenFullAndKeepsOrder) {
    BoundedQueue<int> q(4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(q.try_push(i));
    EXPECT_FALSE(q.try_push(99));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.try_pop(), i);
    EXPECT_FALSE(q.try_pop().has_value());
}

TEST(BoundedQueue, ManyProducersLoseNothingThatWasAccepted) {
    BoundedQueue<int> q(1024);
    constexpr int kPerThread = 20000;
    std::atomic<long> pushed_sum{0}, popped_sum{0};
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        while (!done.load() || q.free_places() != q.capacity()) {
            if (auto v = q.try_pop()) popped_sum += *v;
        }
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                if (q.try_push(t * kPerThread + i)) pushed_sum += t * kPerThread + i;
        });
    for (auto& p : producers) p.join();
    done = true;
    consumer.join();
    EXPECT_EQ(pushed_sum.load(), popped_sum.load());
}

TEST(FlushToZeroScope, RestoresThePreviousMode) {
    ASSERT_FALSE(FlushToZeroScope::enabled());
    {
        FlushToZeroScope outer;
        EXPECT_TRUE(FlushToZeroScope::enabled());
        volatile float tiny = 1e-38f;
        volatile float r = tiny * 1e-3f;
        EXPECT_EQ(r, 0.0f);
        { FlushToZeroScope inner; }
        EXPECT_TRUE(FlushToZeroScope::enabled());  // the inner scope found it on and left it on
    }
    EXPECT_FALSE(FlushToZeroScope::enabled());
}

// Beyond the scheme and the ASCII blanks and controls, every character that
// is invisible or moves the text around it (controls, format characters,
// line, paragraph and space separators) and every malformed byte sequence is
// refused, so the address shown is the address opened; letters of any
// script pass.
TEST(WebLink, RefusesInvisibleAndReorderingCharactersAndMalformedText) {
    struct Case {
        const char* name;
        std::string tail;
        bool openable;
    };
    // clang-format off
    const Case cases[] = {
        {"a plain path",                        "a/b?c=1#d",                 true},
        {"an accented letter in the path",      "caf\xC3\xA9/t\xC3\xA9l\xC3\xA9", true},
        {"a path in another script",            "\xE4\xBE\x8B\xE3\x81\x88.example/\xCE\xB2", true},
        {"a symbol beyond the BMP",             "\xF0\x9F\x8E\xB8",          true},
        {"an inverted exclamation mark, A1",    "a\xC2\xA1",                 true},
        {"a not sign, AC",                      "a\xC2\xAC",                 true},
        {"a per mille sign, 2030",              "a\xE2\x80\xB0",             true},
        {"a right-to-left override, 202E",      "exe.\xE2\x80\xAEgpj",       false},
        {"a line separator, 2028",              "a\xE2\x80\xA8" "b",         false},
        {"a paragraph separator, 2029",         "a\xE2\x80\xA9" "b",         false},
        {"a next line, 85",                     "a\xC2\x85" "b",             false},
        {"a C1 control, 9F",                    "a\xC2\x9F",                 false},
        {"a no-break space, A0",                "a\xC2\xA0" "b",             false},
        {"a soft hyphen, AD",                   "a\xC2\xAD" "b",             false},
        {"a zero-width space, 200B",            "a\xE2\x80\x8B" "b",         false},
        {"a left-to-right isolate, 2066",       "a\xE2\x81\xA6" "b",         false},
        {"an ideographic space, 3000",          "a\xE3\x80\x80" "b",         false},
        {"a byte order mark, FEFF",             "a\xEF\xBB\xBF",             false},
        {"a tag character, E0041",              "a\xF3\xA0\x81\x81",         false},
        {"an overlong slash",                   "a\xC0\xAF",                 false},
        {"a surrogate",                         "a\xED\xA0\x80",             false},
        {"a cut sequence at the end",           "a\xE2\x80",                 false},
        {"a stray continuation byte",           "a\x80" "b",                 false},
        {"a Latin-1 byte",                      "caf\xE9",                   false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_openable_web_link("https://tessaloom.example/" + c.tail), c.openable);
    }
}
