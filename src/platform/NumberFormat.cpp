#include "platform/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace {

constexpr int SignificantDigits = 15;
// The general form rounds half away from zero. Rounding an 18-digit
// conversion, rather than the exact binary value, rounds a tie such as
// 100000000000000.5 up as that form does, where to_chars would go to even.
constexpr int ConversionDigits = 18;

// |value| as 0.d1d2d3… × 10^Exponent, rounded to SignificantDigits digits
// without trailing zeros. Exponent is the number of digits before the point.
struct Decimal {
  std::string Digits;
  int Exponent = 0;
};

Decimal ToDecimal(double magnitude) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                                 ConversionDigits - 1);
  // buf holds "d.ddd…e±XX".
  const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = text.find('e');
  Decimal d;
  d.Digits = std::string(1, text[0]) + std::string(text.substr(2, e - 2));
  int scientific = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), scientific);

  const bool roundUp = d.Digits[SignificantDigits] >= '5';
  d.Digits.resize(SignificantDigits);
  if (roundUp) {
    int i = SignificantDigits - 1;
    while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
    if (i >= 0) {
      ++d.Digits[i];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      d.Digits.pop_back();
      ++scientific;
    }
  }
  d.Digits.erase(d.Digits.find_last_not_of('0') + 1);
  d.Exponent = scientific + 1;
  return d;
}

std::string Plain(const Decimal& d, char separator) {
  const int count = static_cast<int>(d.Digits.size());
  if (d.Exponent <= 0) return std::string("0") + separator + std::string(-d.Exponent, '0') + d.Digits;
  if (count <= d.Exponent) return d.Digits + std::string(d.Exponent - count, '0');
  return d.Digits.substr(0, d.Exponent) + separator + d.Digits.substr(d.Exponent);
}

std::string Scientific(const Decimal& d, char separator) {
  std::string out(1, d.Digits[0]);
  if (d.Digits.size() > 1) out += separator + d.Digits.substr(1);
  const int exponent = d.Exponent - 1;
  out += 'E';
  if (exponent < 0) out += '-';
  out += std::to_string(std::abs(exponent));
  return out;
}

// from_chars reads no "+"; the number texts allow one before the digits.
std::string_view WithoutPlusSign(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && ((text[1] >= '0' && text[1] <= '9') || text[1] == '.'))
    text.remove_prefix(1);
  return text;
}

}  // namespace

std::string NumberFormat::FormatGeneral(double value, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  const Decimal d = ToDecimal(std::fabs(value));
  const std::string sign = value < 0 ? "-" : "";
  if (d.Exponent >= -3 && d.Exponent <= SignificantDigits) return sign + Plain(d, decimalSeparator);
  return sign + Scientific(d, decimalSeparator);
}

std::optional<double> NumberFormat::ParseDouble(std::string_view text) {
  text = WithoutPlusSign(text);
  double value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<long long> NumberFormat::ParseInteger(std::string_view text) {
  text = WithoutPlusSign(text);
  long long value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}
