/*
 * Decodes UTF-8 strictly. next_code_point takes the sequence length from the lead byte, folds in
 * six bits from each continuation byte, then rejects overlong, surrogate and out-of-range results.
 * is_valid_utf8 walks a whole text with it.
 */
#include "platform/framework/utf8.h"

#include <cstdint>

namespace qb::fw {

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
    const std::size_t n = text.size();
    if (pos >= n) return std::nullopt;
    const auto b = static_cast<unsigned char>(text[pos]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
        ++pos;
        return static_cast<char32_t>(b);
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
        // A lead byte of the form 10xxxxxx (a stray continuation byte) or 0xF8 and above starts no
        // sequence.
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is malformed.
    if (pos + len > n) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[pos + k]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr std::uint32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, E0 80 80 decodes to 0, which is under 0x800 for three bytes, so it is an
    // overlong form and rejected.
    if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    pos += len;
    return static_cast<char32_t>(cp);
}

bool is_valid_utf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size())
        if (!next_code_point(text, pos)) return false;
    // An empty text is valid.
    return true;
}

}  // namespace qb::fw
