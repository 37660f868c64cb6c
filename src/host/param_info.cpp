/*
 * Builds the record the host gets for one parameter and converts values between the parameter's
 * plain scale and the host's scale, using the conversions in host_value_scale in both directions.
 * Texts are cut to fit CLAP's fixed-size buffers.
 */
#include "host/param_info.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/host_value_scale.h"
#include "platform/framework/utf8.h"

namespace qb {

namespace {

// At most size - 1 bytes and a NUL, into a field that is already zeroed.
void copy_text(char* field, std::size_t size, std::string_view text) {
    // Needs size of at least 1, which param_value_to_text ensures by returning early on capacity
    // 0. For example, a 9-byte text into a field of size 4 copies 3 bytes and then the NUL.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

void fill_param_info(const fw::Param& param, clap_id id, std::string_view group, clap_param_info_t& out) {
    // Zeroing first leaves every field not set below at zero, including the tails of name and
    // module after their NUL.
    std::memset(&out, 0, sizeof out);
    out.id = id;
    out.flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
    if (param.step_count() > 0) out.flags |= CLAP_PARAM_IS_STEPPED;
    out.cookie = nullptr;
    copy_text(out.name, sizeof out.name, param.name());
    copy_text(out.module, sizeof out.module, group);
    out.min_value = 0.0;
    out.max_value = host_max_value(param);
    out.default_value = host_value_of(param, param.default_value());
}

double param_host_value(const fw::Param& param) { return host_value_of(param, param.value()); }

void param_value_to_text(const fw::Param& param, double value, char* out, std::uint32_t capacity) {
    if (capacity == 0) return;
    copy_text(out, capacity, param.text_for_value(plain_from_host(param, value), true));
}

std::optional<double> param_text_to_value(const fw::Param& param, std::string_view text) {
    if (!fw::is_valid_utf8(text)) return std::nullopt;
    const std::optional<float> plain = param.value_from_text(text);
    if (!plain) return std::nullopt;
    return host_value_of(param, *plain);
}

}  // namespace qb
