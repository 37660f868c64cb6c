#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qb::fw {

// Reads a whole text as a plain decimal number: optional sign, digits with an
// optional fraction and exponent, nothing else (no blanks, no "inf", no hex).
// Anything else, or a result that is not finite, gives no value.
std::optional<double> parse_decimal(std::string_view text);

std::string_view trim_blanks(std::string_view text);
std::string ascii_lower(std::string_view text);

// Formats a value with a fixed number of decimals, ties to even, and never
// shows a negative zero.
std::string format_fixed(double value, int decimals);

// The framework's percentage text: value x 100 with the given decimals, and its
// parser, which drops trailing "%" and blanks and divides by 100.
std::string format_percentage(float value, int decimals);
std::optional<float> parse_percentage(std::string_view text);

}  // namespace qb::fw
