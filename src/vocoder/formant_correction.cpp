#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "vocoder/phase_vocoder.h"

namespace qb {

// Moving a region of bins moves the body resonances with the partials. The
// correction estimates the frame's envelope by smoothing its log spectrum and
// gives each moved bin the envelope difference between where it lands and
// where it came from, so the partials move and the resonances stay.

void PhaseVocoder::formant_ramp() {
    // 50 ms for a full swing, in whole frames.
    const float step = static_cast<float>(hop) / (sample_rate * 0.05f);
    if (formant_target > formant_amount) {
        formant_amount = std::fmin(formant_amount + step, formant_target);
    } else {
        formant_amount = std::fmax(formant_amount - step, formant_target);
    }
}

void PhaseVocoder::formant_envelope() {
    const std::uint64_t n = fft_size;
    const std::uint64_t half_n = n / 2;
    Complex* const bins = log_spectrum.data();
    for (std::uint64_t k = 0; k <= half_n; ++k) bins[k] = Complex{std::log(mags[k] + 1e-9f), 0.0f};

    // The transform is unnormalised: the cepstrum comes out N times too large,
    // and the lifter takes that factor out.
    float* const cep = cepstrum.data();
    inverse_plan->run(bins, cep, scratch.data());

    // About 1.2 ms of quefrency: the envelope, without the comb of the partials.
    const std::uint64_t lifter =
        std::clamp<std::uint64_t>(whole_part_u64(static_cast<double>(0.0012f * sample_rate)), 4, n / 4);
    const float fr = static_cast<float>(lifter);
    const float fn = static_cast<float>(n);
    const auto taper = [&](std::uint64_t m, std::uint64_t q) {
        cep[m] = (0.5f * std::cos(static_cast<float>(q) * 3.1415927f / fr) + 0.5f) * cep[m] / fn;
    };
    // Quefrency q sits at both ends of the buffer, m = q and m = N - q.
    for (std::uint64_t q = 0; q < lifter; ++q) taper(q, q);
    std::fill(cep + lifter, cep + (n - lifter + 1), 0.0f);
    for (std::uint64_t m = n - lifter + 1; m < n; ++m) taper(m, n - m);

    forward_plan->run(cep, bins, scratch.data());
    for (std::uint64_t k = 0; k <= half_n; ++k) log_env[k] = bins[k].re;
}

}  // namespace qb
