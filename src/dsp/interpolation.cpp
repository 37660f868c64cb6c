#include "dsp/interpolation.h"

#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "base/pi.h"

namespace qb {

namespace {

constexpr double I0_OF_BETA = 427.56411572180474;  // I0(8)

// Modified Bessel function of order zero by its power series, fixed at 32
// terms so every platform builds the same table.
double bessel_i0(double z) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 32; ++k) {
        const double q = z / (2.0 * k);
        term *= q * q;
        sum += term;
    }
    return sum;
}

}  // namespace

InterpRow kaiser_sinc_row(std::uint64_t p) {
    std::array<double, INTERP_TAPS> h{};
    const double half_width = static_cast<double>(INTERP_TAPS) / 2.0;
    for (std::size_t i = 0; i < INTERP_TAPS; ++i) {
        const double x = (static_cast<double>(i) - 7.0) - static_cast<double>(p) / static_cast<double>(INTERP_PHASES);
        const double s = std::fabs(x) < 1e-9 ? 1.0 : std::sin(PI * x) / (PI * x);
        const double r = std::clamp(x / half_width, -1.0, 1.0);
        const double z = KAISER_BETA * std::sqrt(1.0 - r * r);
        const double w = bessel_i0(z) / I0_OF_BETA;
        h[i] = s * w;
    }
    double sum = 0.0;
    for (double v : h) sum += v;
    InterpRow row{};
    for (std::size_t i = 0; i < INTERP_TAPS; ++i) row[i] = static_cast<float>(h[i] / sum);
    return row;
}

InterpolationTable::InterpolationTable() {
    for (std::size_t p = 0; p <= INTERP_PHASES; ++p) rows[p] = kaiser_sinc_row(p);
}

InterpTaps interpolation_taps(const InterpolationTable& table, bool sinc, std::uint64_t write_pos,
                              double delay) {
    const double q = static_cast<double>(write_pos) - delay;
    const double b = std::floor(q);
    const float t = static_cast<float>(q - b);
    const std::uint64_t base = whole_part_u64(b);
    InterpTaps taps;
    if (sinc) {
        const float ph = t * static_cast<float>(INTERP_PHASES);
        const std::uint64_t d = std::min<std::uint64_t>(whole_part_u64(ph), INTERP_PHASES - 1);
        const float f = ph - static_cast<float>(d);
        const InterpRow& r0 = table.rows[d];
        const InterpRow& r1 = table.rows[d + 1];
        for (std::size_t i = 0; i < INTERP_TAPS; ++i) taps.weights[i] = r0[i] + (r1[i] - r0[i]) * f;
        taps.start = base - 7;
        taps.count = INTERP_TAPS;
    } else {
        const float t2 = t * t;
        const float t3 = t2 * t;
        taps.weights[0] = 0.5f * (-t3 + 2.0f * t2 - t);
        taps.weights[1] = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
        taps.weights[2] = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
        taps.weights[3] = 0.5f * (t3 - t2);
        taps.start = base - 1;
        taps.count = 4;
    }
    return taps;
}

}  // namespace qb
