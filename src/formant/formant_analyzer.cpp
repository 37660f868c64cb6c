#include "formant/formant_analyzer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/convert.h"
#include "base/pi.h"
#include "formant/lanes.h"

namespace qb {

namespace {

constexpr float PRE_EMPHASIS = 0.95f;
constexpr double SILENCE = 1e-9;
constexpr double WHITE_NOISE_CORRECTION = 1.01;
constexpr float MAX_REFLECTION = 0.995f;

}  // namespace

void FormantAnalyzer::configure(float sample_rate) {
    const std::uint64_t length = whole_part_u64(static_cast<double>(0.0213f * sample_rate));
    window.assign(length, 0.0f);
    const float fl = static_cast<float>(length);
    for (std::uint64_t i = 0; i < length; ++i) {
        // Half a sample off the ends: neither end sample is wasted at zero.
        window[i] = 0.5f - 0.5f * std::cos((static_cast<float>(i) + 0.5f) * TWO_PI_F / fl);
    }
    frame.assign(length, 0.0f);
    emphasized.assign(length, 0.0f);

    // A Gaussian over the lags is a Gaussian smoothing of the power spectrum:
    // about 500 Hz, so a formant that the analysis caught too sharp is widened.
    const double f = 3141.592653589793 / static_cast<double>(sample_rate);
    for (std::size_t k = 0; k <= LPC_ORDER; ++k) {
        const double x = static_cast<double>(k) * f;
        lag_window[k] = std::exp(-0.5 * (x * x));
    }

    hop = std::max<std::uint64_t>(1, whole_part_u64(static_cast<double>(0.0027f * sample_rate)));
    reset();
}

void FormantAnalyzer::reset() {
    coeffs.fill(0.0f);
    increments.fill(0.0f);
    countdown = hop;
    std::fill(frame.begin(), frame.end(), 0.0f);
}

bool FormantAnalyzer::tick() {
    for (std::size_t m = 0; m < LPC_ORDER; ++m) coeffs[m] += increments[m];
    if (--countdown != 0) return false;
    countdown = hop;
    return true;
}

void FormantAnalyzer::hold() { increments.fill(0.0f); }

void FormantAnalyzer::analyze() {
    const std::size_t n = std::min({frame.size(), window.size(), emphasized.size()});

    // Pre-emphasis tilts the guitar's steep spectrum up, so the predictor
    // spends its order on the resonances rather than on the low end.
    if (n > 0) emphasized[0] = (frame[0] - PRE_EMPHASIS * 0.0f) * window[0];
    for (std::size_t i = 1; i < n; ++i) emphasized[i] = (frame[i] - PRE_EMPHASIS * frame[i - 1]) * window[i];

    // Each lag sums only the products that lie inside the frame, in
    // ascending order. All lags run in one pass over the frame: their sums
    // are independent, so they proceed side by side instead of each waiting
    // on its own additions, and every sum still adds its products in order.
    constexpr std::size_t LAGS = LPC_ORDER + 1;
    constexpr std::size_t LANES = 16;  // one more than the lags: four whole vectors
    Lanes4 acc[LANES / 4] = {};
    const float* const e = emphasized.data();
    std::size_t j = 0;
    for (; j + LANES <= n; ++j) {
        const Lanes4 ej = broadcast(e[j]);
        for (std::size_t q = 0; q < LANES / 4; ++q) {
            Lanes4 later;
            std::memcpy(&later, e + j + 4 * q, sizeof later);
            acc[q] += ej * later;
        }
    }
    float sums[LANES];
    for (std::size_t k = 0; k < LANES; ++k) sums[k] = acc[k / 4][k % 4];
    for (; j < n; ++j) {
        for (std::size_t k = 0; k < LAGS && j + k < n; ++k) sums[k] += e[j] * e[j + k];
    }
    std::array<double, LAGS> r{};
    for (std::size_t k = 0; k < LAGS; ++k) r[k] = static_cast<double>(sums[k]);

    if (r[0] < SILENCE) {
        hold();
        return;
    }

    r[0] *= WHITE_NOISE_CORRECTION;
    for (std::size_t k = 0; k <= LPC_ORDER; ++k) r[k] *= lag_window[k];

    // Levinson-Durbin: a[] are the predictor coefficients of the order so far.
    std::array<double, LPC_ORDER + 1> a{};
    std::array<double, LPC_ORDER + 1> before{};
    std::array<double, LPC_ORDER> k{};
    a[0] = 1.0;
    double error = r[0];
    const double floor = SILENCE * r[0];
    for (std::size_t m = 1; m <= LPC_ORDER; ++m) {
        double acc = r[m];
        for (std::size_t j = 1; j < m; ++j) acc += a[j] * r[m - j];
        const double km = -acc / error;
        k[m - 1] = km;
        before = a;
        for (std::size_t j = 1; j < m; ++j) a[j] = before[j] + km * before[m - j];
        a[m] = km;
        error *= 1.0 - km * km;
        if (!std::isfinite(km) || !std::isfinite(error)) {
            // A frame that overflowed or held a NaN would carry it into the
            // lattices and on into every later glide: keep the last envelope.
            hold();
            return;
        }
        if (error <= floor) break;
    }

    const float fhop = static_cast<float>(hop);
    for (std::size_t m = 0; m < LPC_ORDER; ++m) {
        // Held inside the unit circle with a margin, so the recolouring
        // lattice stays stable while the coefficients glide. Clamping before
        // the narrowing gives the same value as after it, and no value is
        // ever out of single precision's range.
        const double limit = static_cast<double>(MAX_REFLECTION);
        const float target = static_cast<float>(std::clamp(k[m], -limit, limit));
        increments[m] = (target - coeffs[m]) / fhop;
    }
}

}  // namespace qb
