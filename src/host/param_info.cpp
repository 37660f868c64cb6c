#include "host/param_info.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/host_value_scale.h"

namespace qb {

namespace {

// At most size - 1 bytes and a NUL, into a field that is already zeroed.
void copy_text(char* field, std::size_t size, std::string_view text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

void fill_param_info(const fw::Param& param, clap_id id, std::string_view group, clap_param_info_t& out) {
    std::memset(&out, 0, sizeof out);
    out.id = id;
    out.flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
    if (param.step_count() > 0) out.flags |= CLAP_PARAM_IS_STEPPED;
    out.cookie = nullptr;
    copy_text(out.name, sizeof out.name, param.name());
    copy_text(out.module, sizeof out.module, group);
    out.min_value = 0.0;
    out.max_value = host_max_value(param);
    out.default_value = static_cast<double>(param.default_normalized()) * out.max_value;
}

double param_host_value(const fw::Param& param) { return host_from_normalized(param, param.normalized()); }

void param_value_to_text(const fw::Param& param, double value, char* out, std::uint32_t capacity) {
    if (capacity == 0) return;
    const float norm = normalized_from_host(param, value);
    const std::string text = param.text_for_value(param.value_from_normalized(norm), true);
    copy_text(out, capacity, text);
}

std::optional<double> param_text_to_value(const fw::Param& param, std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    const std::optional<float> plain = param.value_from_text(text);
    if (!plain) return std::nullopt;
    return host_from_normalized(param, param.normalized_from_value(*plain));
}

}  // namespace qb
