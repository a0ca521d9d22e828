#include "import/Tokenizer.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/Exception.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint8_t EndOfText = 26;

constexpr int8_t N = tsNumber;
constexpr int8_t W = tsWord;
constexpr int8_t S = tsSingle;
constexpr int8_t E = tsEnd;
constexpr int8_t X = tsInvalid;

// Classes shared by both tokenizers, which part on the characters of class 3
// (signs) and class 6. Tab counts as white space: exporters separate fields
// with it, and taken as an ordinary character it would glue a keyword to its
// first number.
TClassTable BuildClasses(const char* signs, const char* sixth) {
  TClassTable c;
  c.fill(11);
  for (int ch = 'A'; ch <= 'Z'; ++ch) c[ch] = 1;
  c['E'] = 0;
  for (int ch = '0'; ch <= '9'; ++ch) c[ch] = 2;
  for (const char* p = signs; *p; ++p) c[static_cast<uint8_t>(*p)] = 3;
  c['.'] = 4;
  c[EndOfText] = 5;
  for (const char* p = sixth; *p; ++p) c[static_cast<uint8_t>(*p)] = 6;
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

static_assert(std::size(ObjTransitions) <= TTokenizer::MaxStates && std::size(MtlTransitions) <= TTokenizer::MaxStates);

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

// Lines count as if each ended in CR LF, so a line end that stops a token
// stops it with a CR, whichever line end the file holds.
constexpr int32_t EndingCode(uint8_t c) { return c == '\n' ? '\r' : Upper(c); }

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

// M followed by N more digits, N small enough for the result to fit.
inline uint64_t Digits(const uint8_t* p, int32_t n, uint64_t m = 0) {
  for (int32_t i = 0; i < n; ++i) m = m * 10 + uint64_t(p[i] - '0');
  return m;
}

constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// The automaton has already cut the number into its parts: the states it
// entered say where the integer digits, the point, the fraction and the
// exponent begin. Up to 19 digits with a power of ten up to 22 convert
// exactly in one multiplication or division (both operands are exact
// doubles); the rest goes the long way.
inline bool TTokenizer::NumberValue(int last, int32_t end) {
  const uint8_t* t = text_.data();
  const int32_t intStart = entered_[stInteger];
  int32_t intEnd = end, fracStart = end, fracEnd = end;
  if (last != stInteger) {
    intEnd = entered_[stPoint];
    fracStart = entered_[stFraction];
    fracEnd = last == stFraction ? end : entered_[stExponent];
  }
  const int32_t intDigits = intEnd - intStart, fracDigits = fracEnd - fracStart;
  int64_t exponent = -int64_t(fracDigits);
  if (last == stExponentDigits) {
    int64_t e = 0;
    for (int32_t p = entered_[stExponentDigits]; p < end && e < 1000; ++p) e = e * 10 + (t[p] - '0');
    exponent += t[entered_[stExponent] + 1] == '-' ? -e : e;
  }
  if (intDigits <= 19 && fracDigits <= 19 - intDigits && exponent >= -22 && exponent <= 22) {
    const uint64_t mantissa = Digits(t + fracStart, fracDigits, Digits(t + intStart, intDigits));
    if (mantissa <= (uint64_t(1) << 53)) {
      const double m = static_cast<double>(mantissa);
      const double value = exponent < 0 ? m / Powers[-exponent] : m * Powers[exponent];
      TokenValue = t[tokenStart_] == '-' ? -value : value;
      return true;
    }
  }
  return FromChars(TokenText(), TokenValue);
}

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
  const int64_t size = FileSystem::FileSize(fileName);
  if (size > 0) text_.reserve(static_cast<size_t>(size) + 4);
  const bool read = FileSystem::ReadFile(fileName, text_);
  Prepare();
  if (!read) throw EFileError("Cannot open file \"" + fileName + "\"");
}

void TTokenizer::SetText(std::string_view text) {
  text_.assign(text.begin(), text.end());
  Prepare();
}

void TTokenizer::ReleaseText() {
  std::vector<uint8_t>().swap(text_);
  Prepare();
}

// The bytes are tokenized as read: a NUL ends the text, and CR, LF and CR LF
// all end a line (see LineAt), so no pass rewrites the line ends.
void TTokenizer::Prepare() {
  const void* nul = text_.empty() ? nullptr : std::memchr(text_.data(), 0, text_.size());
  if (nul) text_.resize(static_cast<size_t>(static_cast<const uint8_t*>(nul) - text_.data()));
  // Positions are 32-bit; no text that long fits the scene anyway.
  if (text_.size() > 0x7FFFFFF0u) text_.resize(0x7FFFFFF0u);
  if (!text_.empty() && text_.back() != '\r' && text_.back() != '\n') {
    text_.push_back('\r');
    text_.push_back('\n');
  }
  length_ = static_cast<int32_t>(text_.size());
  // The automaton reads at most two characters past the end, as no state
  // stays where it is on an end-of-text character.
  text_.insert(text_.end(), 2, EndOfText);
  read_ = -1;
  lineEnds_ = countedTo_ = 0;
  TokenType = tkInvalid;
  tokenStart_ = 0;
  tokenLength_ = 0;
}

inline void TTokenizer::Classify(int8_t result, int last, int32_t end) {
  switch (result) {
    case tsNumber:
      TokenType = NumberValue(last, end) ? tkNumber : tkInvalid;
      break;
    case tsWord:
      TokenType = LookUp(TokenText());
      break;
    case tsSingle:
      tokenLength_ = 1;
      TokenType = syntax_.SingleCodeFromEnd ? EndingCode(text_[end]) : static_cast<uint8_t>(text_[tokenStart_]);
      break;
    case tsEnd:
      TokenType = tkEndOfFile;
      break;
    default:
      TokenType = tkInvalid;
  }
}

void TTokenizer::NextToken() {
  const uint8_t* text = text_.data();
  // The character that ended the previous token is read again as this one's first.
  int32_t pos = read_ < 0 ? 0 : read_;
  int state, last = 0;
  int32_t start;
  for (;;) {
    while ((state = next_[0][text[pos]]) == 0) ++pos;
    start = pos;
    // Each state runs over the characters that keep it where it is; its row
    // stays the same meanwhile, so those look-ups do not wait on each other.
    while (state > 0) {
      entered_[state] = pos;
      last = state;
      const int8_t* row = next_[state].data();
      int next;
      do next = row[text[++pos]];
      while (next == state);
      state = next;
    }
    if (state < 0) break;
    ++pos;  // a comment ended: back between tokens
  }
  read_ = pos;
  tokenStart_ = start < length_ ? start : length_;
  tokenLength_ = static_cast<size_t>((pos < length_ ? pos : length_) - tokenStart_);
  Classify(static_cast<int8_t>(state), last, pos);
}

// The text keeps its line ends as written, yet lines count as if every line
// ended in CR LF with the CR stopping the token before it: a line end (CR LF,
// a lone CR or a lone LF) counts once the character after its first one has
// been read. A line end that stops a token thus counts when the next token
// reads past it, and one read again does not count twice.
int32_t TTokenizer::LineAt(int32_t readPosition) const {
  if (readPosition < countedTo_) lineEnds_ = countedTo_ = 0;
  const uint8_t* t = text_.data();
  int32_t q = countedTo_;
  int32_t ends = lineEnds_;
  if (q == 0 && readPosition > 0) ends += t[q++] == '\r' || t[0] == '\n';
  for (; q < readPosition; ++q) ends += (t[q] == '\r') | ((t[q] == '\n') & (t[q - 1] != '\r'));
  lineEnds_ = ends;
  countedTo_ = q;
  return 1 + ends;
}

int32_t TTokenizer::LookUp(std::string_view word) const {
  for (int i = 0; i < syntax_.DictionarySize; ++i)
    if (SameWord(word, syntax_.Dictionary[i].Keyword)) return syntax_.Dictionary[i].Code;
  return tkName;
}
