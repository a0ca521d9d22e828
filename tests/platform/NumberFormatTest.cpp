/*
 * Pins down how NumberFormat turns doubles into text and text back into numbers. Formatting keeps
 * at most 15 significant digits, using plain notation from 0.0001 up to below 1E15 and an exponent
 * outside that range. Parsing takes the whole text or returns nullopt, with no partial results.
 * The last test joins both directions and allows only the loss that 15 digits cause.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/NumberFormat.h"

namespace {

struct GeneralCase {
  double value;
  const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GeneralCase; reports then show the expected text instead of raw bytes.
void PrintTo(const GeneralCase& c, std::ostream* os) { *os << c.text; }

class GeneralForm : public testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralForm, Text) { EXPECT_EQ(NumberFormat::FormatGeneral(GetParam().value), GetParam().text); }

// The table of the Java export first, then the edges of its rules.
INSTANTIATE_TEST_SUITE_P(Table, GeneralForm,
                         testing::Values(GeneralCase{1, "1"}, GeneralCase{-2.25, "-2.25"}, GeneralCase{0.5, "0.5"},
                                         GeneralCase{0.0001, "0.0001"}, GeneralCase{0.00001, "1E-5"},
                                         GeneralCase{0.000015, "1.5E-5"}, GeneralCase{1e15, "1E15"},
                                         GeneralCase{1234567890123456.0, "1.23456789012346E15"}));

// The notation is chosen after rounding: the double just below 0.0001 rounds up to it and stays
// plain, while 999999999999999.9 becomes 10 to the 15th and gets an exponent. The tie
// 100000000000000.5 is exact in a double, so rounding half to even would end in 0 rather than 1.
// Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Edges, GeneralForm,
    testing::Values(GeneralCase{0, "0"}, GeneralCase{-0.0, "0"}, GeneralCase{-1, "-1"}, GeneralCase{10, "10"},
                    GeneralCase{100, "100"}, GeneralCase{0.05, "0.05"}, GeneralCase{-0.00012, "-0.00012"},
                    GeneralCase{-0.000015, "-1.5E-5"}, GeneralCase{0.1 + 0.2, "0.3"},
                    GeneralCase{1.0 / 3, "0.333333333333333"}, GeneralCase{2.0 / 3, "0.666666666666667"},
                    GeneralCase{12345.678, "12345.678"}, GeneralCase{999999999999999.0, "999999999999999"},
                    GeneralCase{123456789012345.6, "123456789012346"},
                    // rounding carries into a new digit and so into the exponent
                    GeneralCase{999999999999999.9, "1E15"}, GeneralCase{std::nextafter(0.0001, 0.0), "0.0001"},
                    // an exact tie rounds away from zero
                    GeneralCase{100000000000000.5, "100000000000001"},
                    GeneralCase{-100000000000000.5, "-100000000000001"},
                    GeneralCase{1e21, "1E21"}, GeneralCase{-2.5e100, "-2.5E100"},
                    GeneralCase{1.7976931348623157e308, "1.79769313486232E308"},
                    GeneralCase{5e-324, "4.94065645841247E-324"}, GeneralCase{1.25e-10, "1.25E-10"}));

// The separator replaces only the decimal point, so "1E15", which has no fraction, is the same
// with either one.
TEST(GeneralForm, DecimalSeparatorIsTheCallers) {
  EXPECT_EQ(NumberFormat::FormatGeneral(-2.25, ','), "-2,25");
  EXPECT_EQ(NumberFormat::FormatGeneral(0.0001, ','), "0,0001");
  EXPECT_EQ(NumberFormat::FormatGeneral(0.000015, ','), "1,5E-5");
  EXPECT_EQ(NumberFormat::FormatGeneral(1234567890123456.0, ','), "1,23456789012346E15");
  EXPECT_EQ(NumberFormat::FormatGeneral(1e15, ','), "1E15");
}

TEST(GeneralForm, NotANumberAndInfinities) {
  EXPECT_EQ(NumberFormat::FormatGeneral(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(NumberFormat::FormatGeneral(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(NumberFormat::FormatGeneral(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(ParseDouble, WholeTextOrNothing) {
  EXPECT_EQ(NumberFormat::ParseDouble("1.5"), 1.5);
  EXPECT_EQ(NumberFormat::ParseDouble("-2"), -2.0);
  EXPECT_EQ(NumberFormat::ParseDouble("+2.5"), 2.5);
  EXPECT_EQ(NumberFormat::ParseDouble("3e4"), 30000.0);
  EXPECT_EQ(NumberFormat::ParseDouble("1.0E-3"), 0.001);
  // One leading plus is allowed, but not a second sign. A decimal comma is refused, so text
  // formatted with ',' does not parse back. 1e400 is beyond the largest double, about 1.8E308, and
  // gives nullopt rather than infinity.
  for (const char* bad : {"", "+", "-", "1,5", "1.5x", " 1", "1 ", "+-1", "--1", "inf", "nan", "1e400", "0x10"})
    EXPECT_EQ(NumberFormat::ParseDouble(bad), std::nullopt) << bad;
}

TEST(ParseInteger, WholeDecimalTextOrNothing) {
  EXPECT_EQ(NumberFormat::ParseInteger("42"), 42);
  EXPECT_EQ(NumberFormat::ParseInteger("-7"), -7);
  EXPECT_EQ(NumberFormat::ParseInteger("+7"), 7);
  EXPECT_EQ(NumberFormat::ParseInteger("8421504"), 8421504);
  // The lowest value has no positive counterpart in long long, so reading the digits as a positive
  // number and negating afterwards would overflow.
  EXPECT_EQ(NumberFormat::ParseInteger("-9223372036854775808"), std::numeric_limits<long long>::min());
  // Twenty nines exceed the range and must fail, not wrap or clamp. "1.0" fails although its value
  // is whole.
  for (const char* bad : {"", "1.0", "0x10", "$10", "12a", " 1", "99999999999999999999", "+-1", "true"})
    EXPECT_EQ(NumberFormat::ParseInteger(bad), std::nullopt) << bad;
}

// Formatting then parsing loses nothing beyond the 15 digits.
TEST(GeneralForm, ParsesBackToFifteenDigits) {
  for (double v : {3.14159265358979, -0.000123456789012345, 6.02214076e23, 1e-300}) {
    const std::optional<double> back = NumberFormat::ParseDouble(NumberFormat::FormatGeneral(v));
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(back.has_value()) << v;
    // Rounding to 15 digits shifts a value by at most 5e-15 of its size, so a relative tolerance
    // of 1e-14 leaves room for it.
    EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14);
  }
}

}  // namespace
