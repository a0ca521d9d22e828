#include "import/Tokenizer.h"

#include <charconv>
#include <cstdint>

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/TextFile.h"

namespace {

constexpr uint8_t EndOfText = 26;

constexpr int8_t N = tsNumber;
constexpr int8_t W = tsWord;
constexpr int8_t S = tsSingle;
constexpr int8_t E = tsEnd;
constexpr int8_t X = tsInvalid;

// Classes shared by both tokenizers; `sign` and `slash` are where they part.
// Tab counts as white space: exporters separate fields with it, and taken as
// an ordinary character it would glue a keyword to its first number.
TClassTable BuildClasses(const char* sign, const char* dash) {
  TClassTable c;
  c.fill(11);
  for (int ch = 'A'; ch <= 'Z'; ++ch) c[ch] = 1;
  c['E'] = 0;
  for (int ch = '0'; ch <= '9'; ++ch) c[ch] = 2;
  for (const char* p = sign; *p; ++p) c[static_cast<uint8_t>(*p)] = 3;
  c['.'] = 4;
  c[EndOfText] = 5;
  for (const char* p = dash; *p; ++p) c[static_cast<uint8_t>(*p)] = 6;
  c['_'] = 7;
  c['#'] = 8;
  c['\r'] = c['\n'] = 9;
  c[' '] = c['\t'] = 10;
  return c;
}

TClassTable ObjClasses() { return BuildClasses("+-", "/"); }
TClassTable MtlClasses() { return BuildClasses("+", "-"); }

// Columns: E, letter, digit, sign, ".", end, "/", "_", "#", line end, space, other.
constexpr TTransitionRow ObjTransitions[] = {
    {8, 8, 2, 1, 11, E, 11, 11, 9, 0, 0, 11},
    {S, S, 2, S, S, S, S, S, S, S, S, S},
    {10, 10, 2, 10, 3, N, N, 10, 10, N, N, 10},
    {10, 10, 4, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {5, 10, 4, 10, 10, N, N, 10, 10, N, N, 10},
    {10, 10, 7, 6, 10, 10, 10, 10, 10, 10, 10, 10},
    {10, 10, 7, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {10, 10, 7, 10, 10, N, N, 10, 10, N, N, 10},
    {8, 8, 8, 8, 8, W, 8, 8, 8, W, W, 8},
    {9, 9, 9, 9, 9, 0, 9, 9, 9, 0, 9, 9},
    {X, X, X, X, X, X, X, X, X, X, X, X},
    {S, S, S, S, S, S, S, S, S, S, S, S},
};

// Columns: E, letter, digit, "+", ".", end, "-", "_", "#", line end, space, other.
constexpr TTransitionRow MtlTransitions[] = {
    {10, 10, 2, 8, 13, E, 1, 13, 11, 0, 0, 13},
    {9, 9, 2, S, S, S, S, S, S, S, S, S},
    {12, 12, 2, 12, 3, N, 12, 12, 12, N, N, 12},
    {12, 12, 4, 12, 12, 12, 12, 12, 12, 12, 12, 12},
    {5, 12, 4, 12, 12, N, 12, 12, 12, N, N, 12},
    {12, 12, 7, 6, 12, 12, 6, 12, 12, 12, 12, 12},
    {12, 12, 7, 12, 12, 12, 12, 12, 12, 12, 12, 12},
    {12, 12, 7, 12, 12, N, 12, 12, 12, N, N, 12},
    {S, S, 2, S, S, S, S, S, S, S, S, S},
    {9, 9, 9, 12, 12, W, 12, 9, 12, W, W, 12},
    {10, 10, 10, 10, 10, W, 10, 10, 10, W, W, 10},
    {11, 11, 11, 11, 11, 0, 11, 11, 11, 0, 11, 11},
    {X, X, X, X, X, X, X, X, X, X, X, X},
    {S, S, S, S, S, S, S, S, S, S, S, S},
};

constexpr TDictEntry ObjDictionary[] = {
    {"USEMTL", ObjKeyword::USEMTL}, {"MTLLIB", ObjKeyword::MTLLIB}, {"V", ObjKeyword::V},
    {"VT", ObjKeyword::VT},         {"VN", ObjKeyword::VN},         {"VP", ObjKeyword::VP},
    {"O", ObjKeyword::O},           {"G", ObjKeyword::G},           {"F", ObjKeyword::F},
    {"L", ObjKeyword::L},
};

// Coded 304 up in this order.
constexpr std::string_view MtlKeywords[] = {
    "NEWMTL",   "KA",         "KD",          "KS",         "TF",        "SPECTRAL",   "XYZ",
    "FACTOR",   "ILLUM",      "D",           "NS",         "EXPONENT",  "SHARPNESS",  "NI",
    "MAP_KA",   "MAP_KD",     "MAP_KS",      "MAP_NS",     "MAP_D",     "MAP_AAT",    "DECAL",
    "DISP",     "BUMP",       "R",           "G",          "B",         "M",          "L",
    "Z",        "REFL",       "SPHERE",      "CUBE_SIDE",  "CUBE_TOP",  "CUBE_BOTTOM", "CUBE_FRONT",
    "CUBE_BACK", "CUBE_LEFT", "CUBE_RIGHT",  "ON",         "OFF",       "TR",         "-HALO",
    "-BLENDU",  "-BLENDV",    "-CC",         "-CLAMP",     "-MM",       "-TEXTRES",   "-S",
    "-T",       "-O",         "-IMFCHAN",    "-BM",        "-BOOST",    "-TYPE",
};
static_assert(std::size(MtlKeywords) == 55 && MtlKeyword::TYPE == 358 && MtlKeyword::TR == 344);

constexpr auto MtlDictionary = [] {
  std::array<TDictEntry, std::size(MtlKeywords)> entries{};
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i] = {MtlKeywords[i], static_cast<int32_t>(MtlKeyword::NEWMTL + i)};
  return entries;
}();

constexpr uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

bool SameWord(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Upper(static_cast<uint8_t>(word[i])) != static_cast<uint8_t>(keyword[i])) return false;
  return true;
}

// Out-of-range values are rejected, not turned into infinities or zero.
bool FromChars(std::string_view text, double& value) {
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no plus sign
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The automaton only lets through [sign] digits [. digits [E [sign] digits]].
// Mantissas of up to 2^53 with a power of ten up to 22 convert exactly in
// one multiplication or division; everything else goes the long way.
bool ConvertNumber(std::string_view text, double& value) {
  const char* p = text.data();
  const char* end = p + text.size();
  // Long forms never meet the fast path; this also keeps the counters small.
  if (text.size() > 40) return FromChars(text, value);
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  uint64_t mantissa = 0;
  int digits = 0, exponent = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) mantissa = mantissa * 10 + uint64_t(*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++digits, --exponent)
      mantissa = mantissa * 10 + uint64_t(*p - '0');
  }
  bool fast = digits <= 19;
  if (p < end) {  // exponent part
    ++p;
    const bool negativeExponent = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    int e = 0;
    for (; p < end && e < 100000; ++p) e = e * 10 + (*p - '0');
    fast = fast && p == end;
    exponent += negativeExponent ? -e : e;
  }
  static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (fast && mantissa <= (uint64_t(1) << 53) && exponent >= -22 && exponent <= 22) {
    const double m = static_cast<double>(mantissa);
    value = exponent < 0 ? m / Powers[-exponent] : m * Powers[exponent];
    if (negative) value = -value;
    return true;
  }
  return FromChars(text, value);
}

}  // namespace

const TTokenizerSyntax ObjSyntax{ObjClasses, ObjTransitions, static_cast<int>(std::size(ObjTransitions)),
                                 ObjDictionary, static_cast<int>(std::size(ObjDictionary)), false};
const TTokenizerSyntax MtlSyntax{MtlClasses, MtlTransitions, static_cast<int>(std::size(MtlTransitions)),
                                 MtlDictionary.data(), static_cast<int>(MtlDictionary.size()), true};

int32_t Truncate(double value) {
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

TTokenizer::TTokenizer(const TTokenizerSyntax& syntax) : syntax_(syntax) {
  const TClassTable classes = syntax.BuildClasses();
  for (int state = 0; state < syntax.StateCount; ++state)
    for (int c = 0; c < 256; ++c) next_[state][c] = syntax.Transitions[state][classes[Upper(uint8_t(c))]];
}

void TTokenizer::LoadText(const std::string& fileName) {
  FileDir = FileSystem::FileDir(fileName);
  std::string text;
  if (!TextFile::Load(fileName, text)) throw EFileError("Cannot open file \"" + fileName + "\"");
  SetText(std::move(text));
}

void TTokenizer::SetText(std::string text) {
  // Positions are 32-bit; a longer text is cut, which no capacity survives anyway.
  if (text.size() > 0x7FFFFFF0u) text.resize(0x7FFFFFF0u);
  text_ = std::move(text);
  length_ = static_cast<int32_t>(text_.size());
  Rewind();
}

void TTokenizer::ReleaseText() {
  std::string().swap(text_);
  length_ = 0;
  Rewind();
}

void TTokenizer::Rewind() {
  position_ = 0;
  lastLineFeed_ = -1;
  LineNumber = 1;
  TokenType = tkInvalid;
  tokenStart_ = 0;
  tokenLength_ = 0;
}

void TTokenizer::NextToken() {
  // The character that ended the previous token is read again as this one's first.
  int32_t pos = position_ - 1;
  int32_t start = position_;
  const auto* text = reinterpret_cast<const uint8_t*>(text_.data());
  int state = 0;
  uint8_t c;
  for (;;) {
    ++pos;
    c = pos < length_ ? text[pos] : EndOfText;
    if (c == '\n' && pos > lastLineFeed_) {
      ++LineNumber;
      lastLineFeed_ = pos;
    }
    state = next_[state][c];
    if (state <= 0) {
      if (state < 0) break;
      start = pos + 1;
    }
  }
  position_ = pos;
  endChar_ = c;
  tokenStart_ = start < length_ ? start : length_;
  tokenLength_ = static_cast<size_t>((pos < length_ ? pos : length_) - tokenStart_);
  Classify(static_cast<int8_t>(state));
}

void TTokenizer::Classify(int8_t result) {
  switch (result) {
    case tsNumber:
      TokenType = ConvertNumber(TokenText(), TokenValue) ? tkNumber : tkInvalid;
      break;
    case tsWord:
      TokenType = LookUp(TokenText());
      break;
    case tsSingle:
      tokenLength_ = 1;
      TokenType = syntax_.SingleCodeFromEnd ? Upper(endChar_) : static_cast<uint8_t>(text_[tokenStart_]);
      break;
    case tsEnd:
      TokenType = tkEndOfFile;
      break;
    default:
      TokenType = tkInvalid;
  }
}

int32_t TTokenizer::LookUp(std::string_view word) const {
  for (int i = 0; i < syntax_.DictionarySize; ++i)
    if (SameWord(word, syntax_.Dictionary[i].Keyword)) return syntax_.Dictionary[i].Code;
  return tkName;
}
