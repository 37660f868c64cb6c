#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "vocoder/phase_vocoder.h"

namespace qb {

// Moving a region of bins moves the body resonances with the partials. The
// correction estimates the frame's envelope by smoothing its log spectrum and
// gives each moved bin the envelope difference between where it lands and
// where it came from, so the partials move and the resonances stay.

float formant_gain(float amount, float out_hz, float log_env_diff) {
    // The lowest partials carry the pitch, not the body; correcting them
    // would only thin the bass.
    const float a = amount * std::clamp((out_hz - 500.0f) / 500.0f, 0.0f, 1.0f);
    if (a == 0.0f) return 1.0f;
    return std::exp(a * std::clamp(log_env_diff, -FORMANT_LOG_LIMIT, FORMANT_LOG_LIMIT));
}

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
    Complex* const spec = log_spectrum.data();
    for (std::uint64_t k = 0; k <= half_n; ++k) spec[k] = Complex{std::log(mags[k] + 1e-9f), 0.0f};

    // The transform is unnormalised: the cepstrum comes out N times too large,
    // and the lifter takes that factor out.
    float* const cep = cepstrum.data();
    inverse_plan->run(spec, cep, scratch.data());

    // About 1.2 ms of quefrency: the envelope, without the comb of the partials.
    const std::uint64_t lifter =
        std::clamp<std::uint64_t>(whole_part_u64(static_cast<double>(0.0012f * sample_rate)), 4, n / 4);
    const float fr = static_cast<float>(lifter);
    const float fn = static_cast<float>(n);
    for (std::uint64_t m = 0; m < n; ++m) {
        const std::uint64_t q = std::min(m, n - m);
        if (q < lifter) {
            cep[m] = (0.5f * std::cos(static_cast<float>(q) * 3.1415927f / fr) + 0.5f) * cep[m] / fn;
        } else {
            cep[m] = 0.0f;
        }
    }

    forward_plan->run(cep, spec, scratch.data());
    for (std::uint64_t k = 0; k <= half_n; ++k) log_env[k] = spec[k].re;
}

float PhaseVocoder::formant_factor(std::uint64_t out_bin, std::uint64_t src_bin) const {
    const float out_hz = static_cast<float>(out_bin) * sample_rate / static_cast<float>(fft_size);
    return formant_gain(formant_amount, out_hz, log_env[out_bin] - log_env[src_bin]);
}

}  // namespace qb
