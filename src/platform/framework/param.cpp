#include "platform/framework/param.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/text_parse.h"

namespace qb::fw {

namespace {

// A stored negative zero would show as "-0" and save as -0.0.
float positive_zero(float value) { return value == 0.0f ? 0.0f : value; }

}  // namespace

Param::Param(std::string id, std::string name, ParamKind kind)
    : id_(std::move(id)), name_(std::move(name)), kind_(kind) {}

float Param::value() const {
    const float base = unmodulated_value();
    const float offset = modulation();
    // Without modulation the stored value is the answer as it stands: no
    // round trip through the normalised scale may move it.
    if (offset == 0.0f) return base;
    return value_from_normalized(std::clamp(normalized_from_value(base) + offset, 0.0f, 1.0f));
}

bool Param::set_normalized(float normalized) {
    if (!std::isfinite(normalized)) return false;
    return set_value(value_from_normalized(normalized));
}

bool Param::set_modulation(float offset) {
    if (!std::isfinite(offset) || offset == modulation()) return false;
    const float before = value();
    modulation_.store(offset, std::memory_order_relaxed);
    // The offset is kept for later values, but a change that the clamp or a
    // choice's rounding swallows plays and shows nothing new: no glide
    // restarts and nobody is told.
    if (value() == before) return false;
    modulation_changed();
    return true;
}

float FloatRange::normalize(float value) const {
    const float span = max - min;
    if (!(span > 0.0f)) return 0.0f;
    float n = (clamp(value) - min) / span;
    if (skew != 1.0f) n = std::pow(n, skew);
    return std::clamp(n, 0.0f, 1.0f);
}

float FloatRange::denormalize(float normalized) const {
    float n = std::isfinite(normalized) ? std::clamp(normalized, 0.0f, 1.0f) : 0.0f;
    if (skew != 1.0f) n = std::pow(n, 1.0f / skew);
    return clamp(min + (max - min) * n);
}

float FloatRange::clamp(float value) const { return std::fmin(std::fmax(value, min), max); }

FloatParameter::FloatParameter(FloatParamConfig config)
    : Param(config.id, config.name, ParamKind::Float),
      config_(std::move(config)),
      value_(config_.default_value),
      smoother_(config_.smoothing_ms, config_.default_value) {}

float FloatParameter::normalized_from_value(float value) const { return config_.range.normalize(value); }

float FloatParameter::value_from_normalized(float normalized) const {
    return conform(config_.range.denormalize(normalized));
}

float FloatParameter::conform(float value) const {
    float v = config_.range.clamp(value);
    if (config_.step > 0.0f) v = config_.range.clamp(std::round(v / config_.step) * config_.step);
    return positive_zero(v);
}

// A plain value is kept as given, within the range: the step is where a knob
// or a text lands, and rounding a saved 7.3 cents to 7 would change what a
// project plays and saves.
float FloatParameter::stored_value(float value) const { return positive_zero(config_.range.clamp(value)); }

bool FloatParameter::set_value(float value) {
    if (!std::isfinite(value)) return false;
    value_.store(stored_value(value), std::memory_order_relaxed);
    retarget();
    return true;
}

void FloatParameter::modulation_changed() { retarget(); }

// Two writers (a state load beside the host's events) may each store a value
// and then aim the smoother: aimed in the other order, the audio would glide
// to one value while every reader saw the other. Whoever aims last looks
// again and aims anew until the value it aimed at is the one stored, so the
// last word on the target always matches the value.
void FloatParameter::retarget() {
    float target = this->value();
    for (;;) {
        smoother_.set_target(target);
        // Orders the aim before the second look for both writers at once.
        // ThreadSanitizer does not model fences (GCC refuses them under it);
        // its builds check the atomics alone.
#if !defined(__SANITIZE_THREAD__)
        std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
        const float now = this->value();
        if (now == target) return;
        target = now;
    }
}

std::string FloatParameter::text_for_value(float value, bool with_unit) const {
    const float v = config_.step > 0.0f && std::isfinite(value) ? conform(value) : value;
    std::string text = config_.formatter ? config_.formatter(v) : format_fixed(v, 2);
    if (with_unit) text += config_.unit;
    return text;
}

std::optional<float> FloatParameter::value_from_text(std::string_view text) const {
    std::optional<float> parsed;
    if (config_.parser) {
        parsed = config_.parser(text);
    } else if (const auto d = parse_decimal(trim_blanks(text))) {
        parsed = static_cast<float>(*d);
    }
    if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
    return conform(*parsed);
}

void FloatParameter::set_sample_rate(float sample_rate) { smoother_.set_sample_rate(sample_rate); }

BoolParameter::BoolParameter(std::string id, std::string name, bool default_on)
    : Param(std::move(id), std::move(name), ParamKind::Bool), default_on_(default_on), on_(default_on) {}

bool BoolParameter::set_value(float value) {
    if (!std::isfinite(value)) return false;
    on_.store(stored_value(value) > 0.5f, std::memory_order_relaxed);
    return true;
}

std::string BoolParameter::text_for_value(float value, bool) const { return value > 0.5f ? "On" : "Off"; }

std::optional<float> BoolParameter::value_from_text(std::string_view text) const {
    const std::string t = ascii_lower(trim_blanks(text));
    return (t == "on" || t == "true") ? 1.0f : 0.0f;
}

ChoiceParameter::ChoiceParameter(std::string id, std::string name, std::vector<std::string> names,
                                 std::int32_t default_index)
    : Param(std::move(id), std::move(name), ParamKind::Choice),
      names_(std::move(names)),
      default_index_(default_index),
      index_(default_index) {}

float ChoiceParameter::normalized_from_value(float value) const {
    const float last = static_cast<float>(names_.size() - 1);
    if (!(last > 0.0f) || !std::isfinite(value)) return 0.0f;
    return std::clamp(value, 0.0f, last) / last;
}

float ChoiceParameter::value_from_normalized(float normalized) const {
    const float last = static_cast<float>(names_.size() - 1);
    const float n = std::isfinite(normalized) ? std::clamp(normalized, 0.0f, 1.0f) : 0.0f;
    return std::round(n * last);
}

float ChoiceParameter::stored_value(float value) const {
    return std::clamp(std::round(value), 0.0f, static_cast<float>(names_.size() - 1));
}

bool ChoiceParameter::set_value(float value) {
    if (!std::isfinite(value)) return false;
    index_.store(static_cast<std::int32_t>(stored_value(value)), std::memory_order_relaxed);
    return true;
}

std::string ChoiceParameter::text_for_value(float value, bool) const {
    if (!std::isfinite(value)) return names_.front();
    return names_[static_cast<std::size_t>(stored_value(value))];
}

std::optional<float> ChoiceParameter::value_from_text(std::string_view text) const {
    const std::string_view t = trim_blanks(text);
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == t) return static_cast<float>(i);
    return std::nullopt;
}

}  // namespace qb::fw
