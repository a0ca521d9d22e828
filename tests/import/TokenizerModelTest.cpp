// The tokenizer against a plain model of the same automaton: the text joined
// into CR LF lines, one class look-up and one transition per character, the
// token text built character by character, the line feeds counted the first
// time they are read and numbers converted by the library. Random texts
// must give the same tokens, values (to the bit), texts and line numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "import/Tokenizer.h"

namespace {

// Results that end a token: N a number, W a word, S a single character, E the end of the text, X a
// malformed token. They are negative so that they can share the tables with the next states, which
// are row numbers from 0 up.
constexpr int N = -1, W = -2, S = -3, E = -4, X = -5;
using Row = std::array<int, 12>;

// Rows are states and columns are the results of Class. Row 0 lies between tokens, 9 is a comment,
// and 10 and 11 end at whatever character follows. For "12ab" the states are 2, 2, 10 and X: the
// "a" joins the malformed token "12a", while "b" only ends it and is read again as the start of
// the next token.
const Row ObjTable[] = {
    {8, 8, 2, 1, 11, E, 11, 11, 9, 0, 0, 11},     {S, S, 2, S, S, S, S, S, S, S, S, S},
    {10, 10, 2, 10, 3, N, N, 10, 10, N, N, 10},   {10, 10, 4, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {5, 10, 4, 10, 10, N, N, 10, 10, N, N, 10},   {10, 10, 7, 6, 10, 10, 10, 10, 10, 10, 10, 10},
    {10, 10, 7, 10, 10, 10, 10, 10, 10, 10, 10, 10}, {10, 10, 7, 10, 10, N, N, 10, 10, N, N, 10},
    {8, 8, 8, 8, 8, W, 8, 8, 8, W, W, 8},         {9, 9, 9, 9, 9, 0, 9, 9, 9, 0, 9, 9},
    {X, X, X, X, X, X, X, X, X, X, X, X},         {S, S, S, S, S, S, S, S, S, S, S, S},
};

// Differs from the OBJ table mainly in the minus sign, which has a column of its own: row 1
// follows it and goes on to a number or, through row 9, to an option word such as "-clamp". A
// slash does not end a number here, so "1.5/" is malformed.
const Row MtlTable[] = {
    {10, 10, 2, 8, 13, E, 1, 13, 11, 0, 0, 13},   {9, 9, 2, S, S, S, S, S, S, S, S, S},
    {12, 12, 2, 12, 3, N, 12, 12, 12, N, N, 12},  {12, 12, 4, 12, 12, 12, 12, 12, 12, 12, 12, 12},
    {5, 12, 4, 12, 12, N, 12, 12, 12, N, N, 12},  {12, 12, 7, 6, 12, 12, 6, 12, 12, 12, 12, 12},
    {12, 12, 7, 12, 12, 12, 12, 12, 12, 12, 12, 12}, {12, 12, 7, 12, 12, N, 12, 12, 12, N, N, 12},
    {S, S, 2, S, S, S, S, S, S, S, S, S},         {9, 9, 9, 12, 12, W, 12, 9, 12, W, W, 12},
    {10, 10, 10, 10, 10, W, 10, 10, 10, W, W, 10}, {11, 11, 11, 11, 11, 0, 11, 11, 11, 0, 11, 11},
    {X, X, X, X, X, X, X, X, X, X, X, X},         {S, S, S, S, S, S, S, S, S, S, S, S},
};

const char* const ObjWords[] = {"USEMTL", "MTLLIB", "V", "VT", "VN", "VP", "O", "G", "F", "L"};
// Parallel to ObjWords: entry i is the code of word i, so the two lists must change together.
const int ObjCodes[] = {309, 308, 304, 305, 306, 307, 310, 311, 312, 313};
// The position is the code: LookUp adds 304 to the index, so "NEWMTL" is 304 and "ILLUM", at index
// 8, is 312. Inserting a word shifts the codes of those after it.
const char* const MtlWords[] = {
    "NEWMTL",    "KA",         "KD",       "KS",         "TF",       "SPECTRAL", "XYZ",       "FACTOR",
    "ILLUM",     "D",          "NS",       "EXPONENT",   "SHARPNESS", "NI",      "MAP_KA",    "MAP_KD",
    "MAP_KS",    "MAP_NS",     "MAP_D",    "MAP_AAT",    "DECAL",    "DISP",     "BUMP",      "R",
    "G",         "B",          "M",        "L",          "Z",        "REFL",     "SPHERE",    "CUBE_SIDE",
    "CUBE_TOP",  "CUBE_BOTTOM", "CUBE_FRONT", "CUBE_BACK", "CUBE_LEFT", "CUBE_RIGHT", "ON",     "OFF",
    "TR",        "-HALO",      "-BLENDU",  "-BLENDV",    "-CC",      "-CLAMP",   "-MM",       "-TEXTRES",
    "-S",        "-T",         "-O",       "-IMFCHAN",   "-BM",      "-BOOST",   "-TYPE"};

// Changes ASCII letters alone, whatever the locale; bytes from 128 up pass unchanged.
char Up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

class ModelTokenizer {
public:
  ModelTokenizer(bool obj, std::string_view raw) : obj_(obj) { Load(raw); }

  struct Token {
    int32_t type;
    std::string text;
    double value;
    int32_t line;
  };

  // Runs the automaton from row 0 until a negative result. pos_ is 1-based and rests on the
  // character that ended the last token. Stepping back before the loop, which steps forward first,
  // makes that character the first one read again.
  Token Next() {
    std::string token;
    int state = 0;
    --pos_;
    char c = 0;
    int start = 0;
    while (state >= 0) {
      ++pos_;
      // Past the last character the text reads as character 26. From row 0 this gives E and leaves
      // pos_ where it was, so further calls keep returning the end token.
      c = pos_ > static_cast<int>(text_.size()) ? '\x1a' : text_[pos_ - 1];
      // Must come before highest_ is raised. A line feed that ended one token is read again for
      // the next, and by then its position is no longer above highest_.
      if (c == '\n' && pos_ > highest_) ++line_;
      if (pos_ > highest_) highest_ = pos_;
      // Taken before the transition, so after leading blanks and comments it holds the position of
      // the token's first character.
      if (state == 0) start = pos_;
      state = (obj_ ? ObjTable : MtlTable)[state][Class(Up(c))];
      // Drops the text of a comment once its line has ended.
      if (state == 0) token.clear();
      if (state > 0 && pos_ <= static_cast<int>(text_.size())) token += c;
    }
    Token t{tkInvalid, token, 0, line_};
    // Shapes such as "1." and ".5" end as X or S in the tables, so the wider number rule is tried
    // before either result is accepted.
    if ((state == X || state == S) && Relaxed(start, t)) return t;
    if (state == N) {
      std::string_view digits = token;
      // std::from_chars does not accept a leading plus sign. The tables reach N only after a
      // digit, so something is left to convert.
      if (digits.front() == '+') digits.remove_prefix(1);
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), t.value);
      // The whole token must convert. "1.0E999" is out of range and so becomes an invalid token,
      // with its text kept.
      t.type = r.ec == std::errc() && r.ptr == digits.data() + digits.size() ? tkNumber : tkInvalid;
    } else if (state == W) {
      t.type = LookUp(token);
    } else if (state == S) {
      t.text = token.substr(0, 1);
      // In MTL the type comes from the character that ended the token: "_" before a space has type
      // 32 and text "_". The unsigned cast keeps bytes from 128 up positive.
      t.type = static_cast<uint8_t>(obj_ ? token[0] : Up(c));
    } else if (state == E) {
      t.type = tkEndOfFile;
    }
    return t;
  }

private:
  // A shape the automaton refuses that strtod reads, from the token's first
  // character (1-based `start`) and followed by a character that ends numbers.
  bool Relaxed(int start, Token& t) {
    const std::string_view rest = std::string_view(text_).substr(static_cast<size_t>(start - 1));
    size_t body = rest[0] == '+' || rest[0] == '-' ? 1 : 0;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const bool point = body + 1 < rest.size() && rest[body] == '.' && digit(rest[body + 1]);
    // Demands a digit, or a point and a digit, after the sign. Without this std::from_chars would
    // also take "inf" and "nan", which are words here.
    if (body >= rest.size() || !(digit(rest[body]) || point)) return false;
    const char* first = rest.data() + (rest[0] == '+' ? 1 : 0);
    double value;
    const auto r = std::from_chars(first, rest.data() + rest.size(), value);
    const size_t length = static_cast<size_t>(r.ptr - rest.data());
    const char after = length < rest.size() ? rest[length] : '\x1a';
    const bool ends = after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '\x1a' ||
                      (obj_ && after == '/');
    // In "1e " the conversion stops after the 1, and the "e" that follows does not end a number,
    // so the token stays malformed.
    if (r.ec != std::errc() || !ends) return false;
    // Reading goes on at the character after the number, whose line ends
    // count once read again.
    pos_ = start + static_cast<int>(length);
    highest_ = pos_ - 1;
    line_ = 1 + static_cast<int32_t>(std::count(text_.begin(), text_.begin() + highest_, '\n'));
    t = {tkNumber, std::string(rest.substr(0, length)), value, line_};
    return true;
  }

  // Text from the first NUL on is dropped. A lone CR, a lone LF and a CR LF pair are one line end
  // each, and a last line without an end gets one: "a\nb" becomes "a\r\nb\r\n". Empty input stays
  // empty.
  void Load(std::string_view raw) {
    raw = raw.substr(0, raw.find('\0'));
    std::string line;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r' || raw[i] == '\n') {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        text_ += line + "\r\n";
        line.clear();
      } else {
        line += raw[i];
      }
    }
    if (!line.empty()) text_ += line + "\r\n";
  }

  // Gives the table column for a character already put in upper case. E stands apart from the
  // other letters because it can open an exponent.
  int Class(char c) const {
    switch (c) {
      case 'E': return 0;
      case '.': return 4;
      case '\x1a': return 5;
      case '_': return 7;
      case '#': return 8;
      case '\r': case '\n': return 9;
      case ' ': case '\t': return 10;
      case '+': return 3;
      case '-': return obj_ ? 3 : 6;
      case '/': return obj_ ? 6 : 11;
      default:
        if (c >= 'A' && c <= 'Z') return 1;
        if (c >= '0' && c <= '9') return 2;
        return 11;
    }
  }

  // Matches whole words whatever their case; the token's own text keeps the case it had.
  int32_t LookUp(const std::string& token) const {
    std::string upper;
    for (char c : token) upper += Up(c);
    if (obj_) {
      for (size_t i = 0; i < std::size(ObjWords); ++i)
        if (upper == ObjWords[i]) return ObjCodes[i];
    } else {
      for (size_t i = 0; i < std::size(MtlWords); ++i)
        if (upper == MtlWords[i]) return static_cast<int32_t>(304 + i);
    }
    return tkName;
  }

  bool obj_;
  std::string text_;
  int pos_ = 1;
  int highest_ = 0;
  int32_t line_ = 1;
};

// Equal strings mean equal bit patterns, so -0.0 and 0.0 differ here, although == takes them as
// equal.
std::string Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return std::to_string(b);
}

// Compares the whole token stream of `raw`, the end token included.
void ExpectSameTokens(bool obj, const std::string& raw) {
  ModelTokenizer model(obj, raw);
  TTokenizer t(obj ? ObjSyntax : MtlSyntax);
  t.SetText(raw);
  // The limit turns a tokenizer that never reaches its end into a failure instead of a hang.
  for (int i = 0; i < 100000; ++i) {
    const ModelTokenizer::Token expected = model.Next();
    t.NextToken();
    // A malformed token may swallow the line end that stopped it: in the
    // joined text that character is always the CR.
    std::string text(t.TokenText());
    if (t.TokenType == tkInvalid && !text.empty() && text.back() == '\n') text.back() = '\r';
    const std::string where = (obj ? "OBJ " : "MTL ") + testing::PrintToString(raw) + " token " + std::to_string(i);
    // A failed ASSERT leaves this function alone, so the tests go on with their next text.
    ASSERT_EQ(t.TokenType, expected.type) << where;
    ASSERT_EQ(t.LineNumber(), expected.line) << where;
    if (expected.type == tkNumber)
      ASSERT_EQ(Bits(t.TokenValue), Bits(expected.value)) << where << " " << expected.text;
    else
      ASSERT_EQ(text, expected.text) << where;
    if (expected.type == tkEndOfFile) return;
  }
  FAIL() << "no end of text";
}

// Characters chosen so that every class and every state is reached often.
std::string RandomText(std::mt19937_64& random, std::string_view alphabet, size_t maxLength) {
  std::string text(random() % (maxLength + 1), ' ');
  for (char& c : text) c = alphabet[random() % alphabet.size()];
  return text;
}

TEST(TokenizerModel, RandomCharactersGiveTheSameTokens) {
  using namespace std::literals;
  // Repeated characters come up more often. The literal is split after \xe9 because the "a" would
  // otherwise be read as part of the hexadecimal escape, and the sv suffix keeps the NUL at the
  // end in the alphabet.
  const std::string_view alphabet = "0123456789..--++eEvVfFxX_/##  \t\t\r\n\r\n\x1a\xe9" "a-z" "\0"sv;
  std::mt19937_64 random(1);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = RandomText(random, alphabet, 40);
    ExpectSameTokens(true, text);
    ExpectSameTokens(false, text);
  }
}

// Numbers of every shape: long significands, large and small exponents,
// leading zeros, values near the limits, glued to "/" or to other tokens.
std::string RandomNumber(std::mt19937_64& random) {
  // Joined from a sign, digits, mostly a fraction and sometimes an exponent of up to three digits,
  // which can pass the range of a double. The separators "a" and "." turn many numbers into
  // malformed tokens.
  static const char* const signs[] = {"", "-", "+"};
  static const char* const separators[] = {" ", "/", "\r\n", "\n", "\t", "a", ".", ""};
  auto digits = [&](size_t most) {
    std::string d(1 + random() % most, '0');
    for (char& c : d) c = static_cast<char>('0' + random() % 10);
    if (random() % 4 == 0) d[0] = '0';
    return d;
  };
  std::string n = signs[random() % 3] + digits(random() % 2 ? 3 : 25);
  if (random() % 8 != 0) n.append(".").append(digits(random() % 2 ? 8 : 30));
  if (random() % 3 == 0) n += std::string(random() % 2 ? "E" : "e") + signs[random() % 3] + digits(3);
  return n + separators[random() % std::size(separators)];
}

TEST(TokenizerModel, RandomNumbersConvertToTheSameBits) {
  // Among these are the largest finite double and a value that rounds past it, the smallest
  // subnormal and about half of it, 2^53 + 1, which lies halfway between two doubles, both sides
  // of the 64-bit integer limit, and an exponent too large for a 32-bit int.
  const std::string edges[] = {"1.7976931348623157E308", "1.7976931348623159E308", "4.9406564584124654E-324",
                               "2.4703282292062327E-324", "2.2250738585072011E-308", "9007199254740993.0",
                               "9007199254740992.5", "123456789012345678901.5", "0.0000000000000000000000001",
                               "1.0E22", "1.0E23", "9.999999999999999E22", "-0.0", "+0.0", "1.0E-22",
                               "18446744073709551615.0", "18446744073709551616.0", "1.0E2147483648",
                               "1.5E-0000000001", "0.00000000000000000000000000000015E+30", "5.0E-22",
                               "-9007199254740993.0E-22"};
  // The second number shows whether reading goes on at the right place after the edge value.
  for (const auto& edge : edges) ExpectSameTokens(true, edge + " 1\n");
  std::mt19937_64 random(2);
  for (int i = 0; i < 3000; ++i) {
    std::string text = "v";
    for (int k = 0; k < 8; ++k) text.append(" ").append(RandomNumber(random));
    ExpectSameTokens(true, text);
    ExpectSameTokens(false, text);
  }
}

}  // namespace
