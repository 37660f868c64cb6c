#pragma once
// What the host learns about one parameter: its information record, its
// current value and the conversions between values and texts, all on the
// host's value scale (host_value_scale.h).
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/clap/clap.h"
#include "platform/framework/param.h"

namespace qb {

void fill_param_info(const fw::Param& param, clap_id id, std::string_view group, clap_param_info_t& out);
// The current value with any host modulation applied.
double param_host_value(const fw::Param& param);
// The text with its unit, cut to capacity - 1 bytes and NUL-terminated
// (capacity 0 writes nothing).
void param_value_to_text(const fw::Param& param, double value, char* out, std::uint32_t capacity);
// Empty when the text is not UTF-8 or does not read as a value of the parameter.
std::optional<double> param_text_to_value(const fw::Param& param, std::string_view text);

}  // namespace qb
