#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "base/pi.h"
#include "vocoder/bin_math.h"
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

    // The log spectrum is real and even, and so is its inverse transform, the
    // cepstrum (N times the real cepstrum: the transform is unnormalised);
    // the first N/2 + 1 values of either say it all, and the transform of
    // such data costs half that of a general one.
    float* const cep = cepstrum.data();
    for (std::uint64_t k = 0; k <= half_n; ++k) cep[k] = mags[k] + 1e-9f;
    log_each(cep, half_n + 1, cep);
    envelope_dft.run(cep, log_spectrum.data(), scratch.data());

    // About 1.2 ms of quefrency: the envelope, without the comb of the
    // partials. The taper also takes out the factor N.
    const std::uint64_t lifter =
        std::clamp<std::uint64_t>(whole_part_u64(static_cast<double>(0.0012f * sample_rate)), 4, n / 4);
    const float fr = static_cast<float>(lifter);
    const float fn = static_cast<float>(n);
    float* const env = log_env.data();
    for (std::uint64_t q = 0; q < lifter; ++q) {
        env[q] = (0.5f * std::cos(static_cast<float>(q) * PI_F / fr) + 0.5f) * cep[q] / fn;
    }
    std::fill(env + lifter, env + half_n + 1, 0.0f);

    // Transformed back: the smoothed log spectrum.
    envelope_dft.run(env, log_spectrum.data(), scratch.data());
}

}  // namespace qb
