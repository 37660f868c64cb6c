#include "vocoder/even_dft.h"

#include <cmath>

namespace qb {

void EvenDft::configure(std::uint64_t n, FftPlanner& planner) {
    auto plan = planner.plan_forward(n);
    std::vector<float> s(n / 2), c(n / 2);
    for (std::uint64_t j = 0; j < n / 2; ++j) {
        const double a = 3.141592653589793 * static_cast<double>(j) / static_cast<double>(n);
        s[j] = static_cast<float>(std::sin(a));
        c[j] = static_cast<float>(std::cos(a));
    }
    n_ = n;
    plan_ = std::move(plan);
    sin_ = std::move(s);
    cos_ = std::move(c);
}

void EvenDft::run(float* x, Complex* spectrum, Complex* scratch) const {
    const std::uint64_t n = n_;
    const std::uint64_t half = n / 2;

    // y[j] = u - sin(pi j/n) v and y[n-j] = u + sin(pi j/n) v, with u the mean
    // and v the difference of x[j] and x[n-j]: the cosine part of the
    // transform lands in the even outputs of y's transform, the rest in the
    // odd ones, as differences of neighbours. The first odd output is summed
    // here directly; the sums run in double, so the chain of differences that
    // builds the others adds no error worth the name.
    const float last = x[n];
    double odd = 0.5 * (static_cast<double>(x[0]) - static_cast<double>(last));
    x[0] = 0.5f * (x[0] + last);
    for (std::uint64_t j = 1; j < half; ++j) {
        const float a = x[j];
        const float b = x[n - j];
        const float u = 0.5f * (a + b);
        const float v = a - b;
        x[j] = u - sin_[j] * v;
        x[n - j] = u + sin_[j] * v;
        odd += static_cast<double>(cos_[j]) * static_cast<double>(v);
    }
    // x[n/2] is its own mirror: y[n/2] = x[n/2].

    plan_->run(x, spectrum, scratch);

    for (std::uint64_t k = 0; k <= half; ++k) x[2 * k] = 2.0f * spectrum[k].re;
    x[1] = static_cast<float>(2.0 * odd);
    for (std::uint64_t k = 1; k < half; ++k) {
        odd -= static_cast<double>(spectrum[k].im);
        x[2 * k + 1] = static_cast<float>(2.0 * odd);
    }
}

}  // namespace qb
