#pragma once
// Numbers as text. Formatting uses the general form of the desktop toolkit
// (15 significant digits, the shortest form that shows them, an "E" exponent
// for very large or small magnitudes) with the decimal separator the caller
// passes; parsing always reads "." and never looks at the process locale.
#include <optional>
#include <string>
#include <string_view>

namespace NumberFormat {
std::string FormatGeneral(double value, char decimalSeparator = '.');
// Parses a whole decimal number ("1.5", "-2", "3e4"); nullopt otherwise.
std::optional<double> ParseDouble(std::string_view text);
std::optional<long long> ParseInteger(std::string_view text);
}
