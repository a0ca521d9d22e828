// The window scan of numbers and the step that takes a word met again,
// against the automaton alone (UseAutomatonOnly) over number-like and
// statement-like texts: the same tokens, texts, values to the bit, read
// positions and line numbers, token by token and through NextNumbers, in
// both syntaxes. Texts are short and copied into storage of their own size,
// so a load past the text's room shows under AddressSanitizer.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "import/Tokenizer.h"

namespace {

struct TRead {
  int32_t type;
  std::string text;
  uint64_t bits;  // of the value, for numbers
  int32_t line;
  int32_t position;
  int32_t count;  // numbers stored by NextNumbers, or -1 for NextToken
  std::vector<uint64_t> values;

  bool operator==(const TRead&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TRead& r) {
  out << "{type " << r.type << ", \"" << r.text << "\", bits " << r.bits << ", line " << r.line << ", at "
      << r.position << ", count " << r.count << ", values";
  for (uint64_t v : r.values) out << " " << v;
  return out << "}";
}

TRead Current(const TTokenizer& t, int32_t count, const std::vector<double>& values) {
  TRead r{t.TokenType, std::string(t.TokenText()), t.TokenType == tkNumber ? std::bit_cast<uint64_t>(t.TokenValue) : 0,
          t.LineNumber(), t.ReadPosition(), count, {}};
  for (int32_t i = 0; i < count; ++i) r.values.push_back(std::bit_cast<uint64_t>(values[i]));
  return r;
}

// Every read up to the end of the text, alternating NextToken with
// NextNumbers of a varying limit, so that both loops meet every token.
std::vector<TRead> Reads(const TTokenizerSyntax& syntax, std::string_view text, bool automatonOnly) {
  TTokenizer t(syntax);
  if (automatonOnly) t.UseAutomatonOnly();
  t.SetText(text);
  std::vector<TRead> reads;
  std::vector<double> values(8);
  for (int round = 0; round < 400; ++round) {
    if (round % 2 == 0) {
      t.NextToken();
      reads.push_back(Current(t, -1, values));
    } else {
      const int32_t most = round / 2 % 5;
      const int32_t count = t.NextNumbers(values.data(), most);
      reads.push_back(Current(t, count, values));
    }
    if (t.TokenType == tkEndOfFile) break;
  }
  return reads;
}

void ExpectSameReads(const std::string& text) {
  for (const TTokenizerSyntax* syntax : {&ObjSyntax, &MtlSyntax}) {
    const std::vector<TRead> fast = Reads(*syntax, text, false), plain = Reads(*syntax, text, true);
    ASSERT_EQ(fast, plain) << (syntax == &ObjSyntax ? "OBJ " : "MTL ") << testing::PrintToString(text);
  }
}

std::string Digits(std::mt19937_64& random, size_t count) {
  std::string d(count, '0');
  for (char& c : d) c = static_cast<char>('0' + random() % 10);
  return d;
}

// Run lengths of every size up to 25 around the word and window edges.
size_t RunLength(std::mt19937_64& random) { return random() % 3 == 0 ? random() % 26 : random() % 10; }

// A number-like token: sign, digit runs, point, exponent, or a stray
// character in their place.
std::string NumberLike(std::mt19937_64& random) {
  static const char* const signs[] = {"", "", "-", "+", "--", "+-"};
  static const char* const strays[] = {"e", "E", "x", "/", ".", "-", "+", "_", "#", "\x1a", "\xb5", "\x80"};
  std::string n = signs[random() % std::size(signs)] + Digits(random, RunLength(random));
  if (random() % 4 != 0) n.append(".").append(Digits(random, RunLength(random)));
  if (random() % 6 == 0) n.append(random() % 2 ? "E" : "e").append(signs[random() % 4]).append(Digits(random, random() % 4));
  if (random() % 8 == 0) n.insert(random() % (n.size() + 1), strays[random() % std::size(strays)]);
  return n;
}

std::string Separator(std::mt19937_64& random) {
  static const char* const separators[] = {" ", " ", "  ", "\t", "\r\n", "\n", "\r", "/", "//", " / ", "\x1a", "#c\n"};
  return separators[random() % std::size(separators)];
}

TEST(NumberScan, NumberLikeTextsReadAsTheAutomatonReadsThem) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 3 == 0 ? "v " : random() % 2 ? "f " : "";
    const int numbers = 1 + static_cast<int>(random() % 5);
    for (int k = 0; k < numbers; ++k) {
      text += NumberLike(random);
      // Often no separator after the last one: the text ends right after it.
      if (k + 1 < numbers || random() % 3 != 0) text += Separator(random);
    }
    if (random() % 16 == 0) text.insert(random() % (text.size() + 1), 1, '\0');
    ExpectSameReads(text);
  }
}

// Statement-like lines as exporters write them, and as they go wrong: the
// keywords of both dictionaries in any letter case and near-keywords, one to
// five numbers, tabs and runs of spaces, every line end, comments, the
// end-of-text character and NUL, and texts that stop inside a line. Words met
// again and again are taken from the last one read.
TEST(NumberScan, StatementLikeTextsReadAsTheAutomatonReadsThem) {
  std::mt19937_64 random(13);
  static const char* const words[] = {"v", "vt", "vn", "vp", "f", "g", "o", "usemtl", "mtllib", "Ka", "Kd", "newmtl",
                                      "-halo", "map_Kd", "vx", "v1", "vtn", "a_b", "vertex"};
  static const char* const blanks[] = {" ", " ", "\t", "   ", " \t "};
  static const char* const ends[] = {"\n", "\n", "\r\n", "\r", " # note\n", "#\r\n", "\x1a", "\n\n"};
  const auto cased = [&](std::string word) {
    for (char& c : word)
      if (random() % 3 == 0) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
  };
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    const int lines = 1 + static_cast<int>(random() % 6);
    for (int line = 0; line < lines; ++line) {
      // Mostly the same keyword line after line, as files have them.
      text += random() % 4 == 0 ? cased(words[random() % std::size(words)]) : std::string(random() % 2 ? "v" : "vt");
      const int numbers = 1 + static_cast<int>(random() % 5);
      for (int k = 0; k < numbers; ++k)
        text.append(blanks[random() % std::size(blanks)]).append(random() % 5 == 0 ? NumberLike(random) : "-0.25");
      text += ends[random() % std::size(ends)];
    }
    if (random() % 4 == 0) text.resize(random() % (text.size() + 1));
    if (random() % 12 == 0) text.insert(random() % (text.size() + 1), 1, '\0');
    ExpectSameReads(text);
  }
}

// Every length of integer and fraction run from 0 to 25, each with a few of
// the signs and endings.
TEST(NumberScan, EveryRunLengthAndEnding) {
  std::mt19937_64 random(12);
  const char* const signs[] = {"", "-", "+"};
  const std::string endings[] = {"", " ", "\t", "\r\n", "\n", "/", "\x1a", "e5", "E-2 ", "x", ".", "-1",
                                 std::string("\0 1", 3)};
  for (size_t whole = 0; whole <= 25; ++whole)
    for (size_t fraction = 0; fraction <= 25; ++fraction)
      for (int k = 0; k < 6; ++k) {
        std::string n = signs[random() % std::size(signs)] + Digits(random, whole);
        if (fraction > 0 || k % 2 == 0) n.append(".").append(Digits(random, fraction));
        const std::string& ending = endings[random() % std::size(endings)];
        ExpectSameReads(n + ending);
        ExpectSameReads("vt " + n + ending + " 7");
      }
}

// Values whose conversion needs more than one multiplication or division,
// and the text's last characters right before the room behind it.
TEST(NumberScan, EdgeValuesAndTextEnds) {
  const char* const texts[] = {"9007199254740993", "9007199254740993.5", "900719925474099.3",
                               "18446744073709551615", "1844674407370955161.5", "0.0000000000000000001",
                               "12345678.9", "1.23456789", "-0", "-0.0", "+0.000", "00000000000000000000000001",
                               "99999999", "9999999.9", "-99999999", "-9.9999999", "1.5/2/3", "-7//8",
                               "1 2 3 4 5 6 7 8 9 10", "0.5\x1a", "3", "-", ".", "+.5", "5.", "\x1a", ""};
  for (const char* text : texts) {
    ExpectSameReads(text);
    ExpectSameReads(std::string("v ") + text + "\r\n");
  }
}

}  // namespace
