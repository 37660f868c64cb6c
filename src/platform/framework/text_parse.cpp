/*
 * Parses and formats the framework's numeric text. parse_decimal checks the grammar by hand, then
 * hands the digits after any sign to from_chars and applies the sign itself. parse_percentage
 * builds on it, format_fixed and format_percentage render through snprintf, and trim_blanks and
 * ascii_lower prepare text for comparison.
 */
#include "platform/framework/text_parse.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace qb::fw {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t body = i;
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < n && is_digit(text[i])) ++i, ++int_digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) ++i, ++frac_digits;
    }
    // A lone sign or point has no digits and is refused, as "-." is.
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < n && is_digit(text[i])) ++i, ++exp_digits;
        // "1e" and "1e+" have no exponent digits and are refused.
        if (exp_digits == 0) return std::nullopt;
    }
    // Any leftover character, such as a trailing blank or a unit, refuses the whole text: "3 "
    // gives no value.
    if (i != n) return std::nullopt;
    // from_chars takes no leading '+', and is independent of the C locale.
    double value = 0.0;
    const char* first = text.data() + body;
    const char* last = text.data() + n;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // Out of range means an infinite value (or a denormal underflow): refused.
    if (result.ec != std::errc() || result.ptr != last) return std::nullopt;
    // Negating after parsing turns "-0" into negative zero.
    if (negative) value = -value;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string format_fixed(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    char buf[64];
    // printf rounds the exact binary value, ties to even.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string out(buf);
    // After rounding, "-0.00" (from -0.001 with two decimals) is all signs, zeros and points, so
    // its minus is dropped.
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

std::string format_percentage(float value, int decimals) {
    return format_fixed(static_cast<double>(value) * 100.0, decimals);
}

std::optional<float> parse_percentage(std::string_view text) {
    while (!text.empty() && (text.back() == '%' || text.back() == ' ')) text.remove_suffix(1);
    const auto number = parse_decimal(text);
    if (!number) return std::nullopt;
    return static_cast<float>(*number / 100.0);
}

}  // namespace qb::fw
