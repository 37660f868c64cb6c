/*
 * Builds the interpolation table's rows in double precision: each row holds 16 sinc taps weighted
 * by a Kaiser window, divided by the row's sum, then rounded to float. The constructor fills all
 * 129 rows once.
 */
#include "dsp/interpolation.h"

#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "base/pi.h"

namespace qb {

namespace {

// Must equal bessel_i0(KAISER_BETA), so the window is 1 where r is 0.
constexpr double I0_OF_BETA = 427.56411572180474;  // I0(8)

// Modified Bessel function of order zero by its power series, fixed at 32
// terms so every platform builds the same table.
double bessel_i0(double z) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 32; ++k) {
        // Each term is the previous one times (z / 2k)^2, which gives (z/2)^(2k) / (k!)^2.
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
        // For p = 64, tap 7 lies at x = -0.5.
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
    // Dividing by the sum, taken in double, makes every row pass a constant signal unchanged.
    for (std::size_t i = 0; i < INTERP_TAPS; ++i) row[i] = static_cast<float>(h[i] / sum);
    return row;
}

InterpolationTable::InterpolationTable() {
    for (std::size_t p = 0; p <= INTERP_PHASES; ++p) rows[p] = kaiser_sinc_row(p);
}

}  // namespace qb
