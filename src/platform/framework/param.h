#pragma once
// Parameter objects: one plain value each, held in an atomic cell so the host
// glue, the audio thread and the editor can read and write without a lock.
// A host modulation offset (normalised) rides on top of that value: whatever
// sets the value later (automation, the editor, a state load) keeps it, and
// everything that plays or shows the parameter reads the sum.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/smoother.h"

namespace qb::fw {

enum class ParamKind : std::uint8_t { Float, Int, Bool, Choice };

class Param {
  public:
    Param(std::string id, std::string name, ParamKind kind);
    virtual ~Param() = default;
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    ParamKind kind() const { return kind_; }

    // Plain values: the number for a float, the index for a choice, 0 or 1 for a switch.
    // value() has the modulation offset applied; a saved state wants the
    // value underneath it.
    float value() const;
    virtual float unmodulated_value() const = 0;
    virtual float default_value() const = 0;
    virtual float min_value() const = 0;
    virtual float max_value() const = 0;
    // 0 for a continuous parameter, otherwise the number of steps across the range.
    virtual std::uint32_t step_count() const = 0;

    virtual float normalized_from_value(float value) const = 0;
    virtual float value_from_normalized(float normalized) const = 0;
    // What set_value keeps of a finite value: clamped into the range, a
    // choice on a whole index and a switch on 0 or 1; a float keeps its
    // fraction, whatever its step.
    virtual float stored_value(float value) const = 0;
    // Stores stored_value(value); a NaN or infinite input is refused and
    // leaves the parameter as it was.
    virtual bool set_value(float value) = 0;
    bool set_normalized(float normalized);
    float normalized() const { return normalized_from_value(value()); }
    float default_normalized() const { return normalized_from_value(default_value()); }

    // The normalised offset added to the value, the sum clamped into 0..1.
    // True only when the value with the offset changed; an offset that is not
    // finite changes nothing.
    bool set_modulation(float offset);
    float modulation() const { return modulation_.load(std::memory_order_relaxed); }

    virtual std::string text_for_value(float value, bool with_unit) const = 0;
    // The parsed plain value, already clamped and stepped; empty when the text
    // does not read as a value of this parameter.
    virtual std::optional<float> value_from_text(std::string_view text) const = 0;

    // Smoothed parameters jump to their targets and take the new ramp length.
    virtual void set_sample_rate(float /*sample_rate*/) {}

  protected:
    // Called after the offset changed, so a smoothed value can follow it.
    virtual void modulation_changed() {}

  private:
    std::string id_;
    std::string name_;
    ParamKind kind_;
    std::atomic<float> modulation_{0.0f};
};

// A float range, linear or skewed: n = ((v - min) / (max - min))^skew.
struct FloatRange {
    float min = 0.0f;
    float max = 1.0f;
    float skew = 1.0f;
    float normalize(float value) const;
    float denormalize(float normalized) const;
    float clamp(float value) const;
};

using FloatFormatter = std::function<std::string(float)>;
using FloatParser = std::function<std::optional<float>(std::string_view)>;

struct FloatParamConfig {
    std::string id;
    std::string name;
    FloatRange range;
    float default_value = 0.0f;
    float step = 0.0f;  // 0: continuous
    std::string unit;
    float smoothing_ms = 0.0f;
    FloatFormatter formatter;  // empty: two decimals
    FloatParser parser;        // empty: a plain decimal number
};

class FloatParameter final : public Param {
  public:
    explicit FloatParameter(FloatParamConfig config);

    float unmodulated_value() const override { return value_.load(std::memory_order_relaxed); }
    float default_value() const override { return config_.default_value; }
    float min_value() const override { return config_.range.min; }
    float max_value() const override { return config_.range.max; }
    std::uint32_t step_count() const override { return 0; }
    float normalized_from_value(float value) const override;
    float value_from_normalized(float normalized) const override;
    float stored_value(float value) const override;
    bool set_value(float value) override;
    std::string text_for_value(float value, bool with_unit) const override;
    std::optional<float> value_from_text(std::string_view text) const override;
    void set_sample_rate(float sample_rate) override;

    const std::string& unit() const { return config_.unit; }
    float step() const { return config_.step; }
    // Audio thread only: one smoothing step.
    float next_smoothed() { return smoother_.next(); }
    const LinearSmoother& smoother() const { return smoother_; }
    // Clamps and rounds onto the step, as a normalised value or a text lands.
    float conform(float value) const;

  protected:
    void modulation_changed() override;

  private:
    void retarget();

    FloatParamConfig config_;
    std::atomic<float> value_;
    LinearSmoother smoother_;
};

class BoolParameter final : public Param {
  public:
    BoolParameter(std::string id, std::string name, bool default_on);

    bool on() const { return value() > 0.5f; }
    float unmodulated_value() const override { return on_.load(std::memory_order_relaxed) ? 1.0f : 0.0f; }
    float default_value() const override { return default_on_ ? 1.0f : 0.0f; }
    float min_value() const override { return 0.0f; }
    float max_value() const override { return 1.0f; }
    std::uint32_t step_count() const override { return 1; }
    float normalized_from_value(float value) const override { return value > 0.5f ? 1.0f : 0.0f; }
    float value_from_normalized(float normalized) const override { return normalized > 0.5f ? 1.0f : 0.0f; }
    float stored_value(float value) const override { return value > 0.5f ? 1.0f : 0.0f; }
    bool set_value(float value) override;
    std::string text_for_value(float value, bool with_unit) const override;
    std::optional<float> value_from_text(std::string_view text) const override;

  private:
    bool default_on_;
    std::atomic<bool> on_;
};

class ChoiceParameter final : public Param {
  public:
    ChoiceParameter(std::string id, std::string name, std::vector<std::string> names, std::int32_t default_index);

    // The modulated value is a whole index within the range, so the cast is exact.
    std::int32_t index() const { return static_cast<std::int32_t>(value()); }
    float unmodulated_value() const override { return static_cast<float>(index_.load(std::memory_order_relaxed)); }
    float default_value() const override { return static_cast<float>(default_index_); }
    float min_value() const override { return 0.0f; }
    float max_value() const override { return static_cast<float>(names_.size() - 1); }
    std::uint32_t step_count() const override { return static_cast<std::uint32_t>(names_.size() - 1); }
    float normalized_from_value(float value) const override;
    float value_from_normalized(float normalized) const override;
    float stored_value(float value) const override;
    bool set_value(float value) override;
    std::string text_for_value(float value, bool with_unit) const override;
    std::optional<float> value_from_text(std::string_view text) const override;
    const std::vector<std::string>& names() const { return names_; }

  private:
    std::vector<std::string> names_;
    std::int32_t default_index_;
    std::atomic<std::int32_t> index_;
};

// The parameter-set interface through which the host glue lists parameters
// and saves and restores the set's extra fields.
struct ParamEntry {
    std::string id;
    Param* param;
    std::string group;
};

class ParameterSet {
  public:
    virtual ~ParameterSet() = default;
    virtual std::vector<ParamEntry> parameter_map() const = 0;
    virtual std::vector<std::pair<std::string, std::string>> persist_fields() const = 0;
    virtual void restore_fields(const std::vector<std::pair<std::string, std::string>>& fields) = 0;
};

}  // namespace qb::fw
