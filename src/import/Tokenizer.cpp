#include "import/Tokenizer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/TextFile.h"

namespace {

constexpr uint8_t EndOfText = 26;
// The automaton reads at most two characters past the end, as no state
// stays where it is on an end-of-text character; the number scan loads
// 32 characters from a number's first one, which is inside the text.
constexpr size_t TextPadding = 32;
// A line end for a last line without one, then the padding.
constexpr size_t BackRoom = 2 + TextPadding;

constexpr int8_t N = tsNumber;
constexpr int8_t W = tsWord;
constexpr int8_t S = tsSingle;
constexpr int8_t E = tsEnd;
constexpr int8_t X = tsInvalid;

// Classes shared by both tokenizers, which part on the characters of class 3
// (signs) and class 6. Tab counts as white space: exporters separate fields
// with it, and taken as an ordinary character it would glue a keyword to its
// first number.
constexpr TClassTable BuildClasses(const char* signs, const char* sixth) {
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

constexpr TClassTable ObjClasses = BuildClasses("+-", "/");
constexpr TClassTable MtlClasses = BuildClasses("+", "-");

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
static_assert(std::size(MtlKeywords) <= 64, "a dictionary entry is one bit of a candidate mask");
static_assert(std::size(MtlKeywords) == 55 && MtlKeyword::TYPE == 358 && MtlKeyword::TR == 344);

constexpr auto MtlDictionary = [] {
  std::array<TDictEntry, std::size(MtlKeywords)> entries{};
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i] = {MtlKeywords[i], static_cast<int32_t>(MtlKeyword::NEWMTL + i)};
  return entries;
}();

template <class Entries>
constexpr bool ShorterThan(const Entries& entries, size_t length) {
  for (const TDictEntry& entry : entries)
    if (entry.Keyword.size() >= length) return false;
  return true;
}
static_assert(ShorterThan(ObjDictionary, KeywordLimit) && ShorterThan(MtlDictionary, KeywordLimit));

constexpr uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Lines count as if each ended in CR LF, so a line end that stops a token
// stops it with a CR, whichever line end the file holds.
constexpr int32_t EndingCode(uint8_t c) { return c == '\n' ? '\r' : Upper(c); }

// For a keyword of the word's length and first letter.
bool SameRest(std::string_view word, std::string_view keyword) {
  for (size_t i = 1; i < word.size(); ++i)
    if (Upper(static_cast<uint8_t>(word[i])) != static_cast<uint8_t>(keyword[i])) return false;
  return true;
}

// Out-of-range values are rejected, not turned into infinities or zero.
bool FromChars(std::string_view text, double& value) {
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no plus sign
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Room for a text of `size` bytes and what Prepare adds behind it.
FileSystem::TBytes TextStorage(size_t size) {
  return FileSystem::FreshBytes(size + BackRoom);
}

// 48 times 1, 11, 111 and so on (modulo 2^64): what the "0"s of that many
// digits add when the digits are gathered as characters.
constexpr auto ZeroCharacters = [] {
  std::array<uint64_t, 20> sums{};
  for (size_t n = 1; n < sums.size(); ++n) sums[n] = sums[n - 1] * 10 + '0';
  return sums;
}();

// The value of `count` (at most 19) digits gathered as characters.
constexpr uint64_t DigitsValue(uint64_t characters, ptrdiff_t count) { return characters - ZeroCharacters[count]; }

constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ---- numbers a window at a time ----

// Characters the number scan sees from a number's first one: a sign, 19
// digits, the point and the character after them fit.
constexpr size_t NumberWindow = 32;

constexpr uint64_t EachByte = 0x0101010101010101;
constexpr uint64_t TopBits = EachByte * 0x80;

constexpr uint64_t TenPowers[] = {1,
                                  10,
                                  100,
                                  1000,
                                  10000,
                                  100000,
                                  1000000,
                                  10000000,
                                  100000000,
                                  1000000000,
                                  10000000000,
                                  100000000000,
                                  1000000000000,
                                  10000000000000,
                                  100000000000000,
                                  1000000000000000,
                                  10000000000000000,
                                  100000000000000000,
                                  1000000000000000000,
                                  10000000000000000000u};

// Eight characters, the first in the lowest byte.
inline uint64_t LoadWord(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Bits 0 to 15: the digits, and the points, among the 16 characters from `p` on.
struct TCharMasks {
  uint32_t digits;
  uint32_t points;
};

// Where SSE2 is missing, the masks come from two words. The top bit of each
// byte that is a digit; each byte is taken apart from its neighbours: with
// its top bit set a subtraction never borrows, and with it cleared an
// addition never carries.
constexpr uint64_t DigitBytes(uint64_t word) {
  const uint64_t fromZero = (word | TopBits) - EachByte * '0';    // top bit kept: low seven bits >= '0'
  const uint64_t pastNine = (word & ~TopBits) + EachByte * 0x46;  // top bit set: low seven bits > '9'
  return ~(word | pastNine | ~fromZero) & TopBits;
}
// The top bit of each byte that is 0, in the same way.
constexpr uint64_t ZeroBytes(uint64_t word) { return ~(((word & ~TopBits) + ~TopBits) | word) & TopBits; }
// The top bits of the bytes, as bits 0 to 7.
constexpr uint32_t ByteBits(uint64_t tops) { return static_cast<uint32_t>(((tops >> 7) * 0x0102040810204080) >> 56); }
// Checked on every build, also those that use SSE2: "12.4abcd", and bytes
// from 128 up.
constexpr uint64_t SampleWord = 0x64636261342E3231;
static_assert(ByteBits(DigitBytes(SampleWord)) == 0b1011 && ByteBits(ZeroBytes(SampleWord ^ EachByte * '.')) == 0b100);
static_assert(ByteBits(DigitBytes(EachByte * ('9' + 0x80))) == 0 && ByteBits(DigitBytes(EachByte * '0')) == 0xFF);

#if defined(__SSE2__)
inline TCharMasks CharMasks(const uint8_t* p) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // c - '0' below 10, compared signed with the top bit flipped, so that
  // bytes from 128 up land above the range.
  const __m128i shifted = _mm_add_epi8(c, _mm_set1_epi8(static_cast<char>(0x80 - '0')));
  const __m128i digits = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(0x80 + 10)));
  const __m128i points = _mm_cmpeq_epi8(c, _mm_set1_epi8('.'));
  return {static_cast<uint32_t>(_mm_movemask_epi8(digits)), static_cast<uint32_t>(_mm_movemask_epi8(points))};
}
#else
inline TCharMasks CharMasks(const uint8_t* p) {
  const uint64_t low = LoadWord(p), high = LoadWord(p + 8);
  return {ByteBits(DigitBytes(low)) | ByteBits(DigitBytes(high)) << 8,
          ByteBits(ZeroBytes(low ^ EachByte * '.')) | ByteBits(ZeroBytes(high ^ EachByte * '.')) << 8};
}
#endif

// The value of the first `count` (1 to 8) characters of `word`, all digits:
// shifted to the top, the bytes below become leading zeros, and three
// multiplications add up pairs, fours and the two halves.
constexpr uint64_t DigitsOfWord(uint64_t word, int count) {
  // A borrow out of a later byte only runs into bytes the shift drops.
  uint64_t d = (word - EachByte * '0') << (64 - 8 * count);
  d = d * 10 + (d >> 8);
  return (((d & 0x000000FF000000FF) * (100 + (uint64_t(1000000) << 32))) +
          (((d >> 16) & 0x000000FF000000FF) * (1 + (uint64_t(10000) << 32)))) >> 32;
}
static_assert(DigitsOfWord(0x3837363534333231, 8) == 12345678 && DigitsOfWord(0x2020202020203930, 2) == 9);

// The value of `count` (1 to 19) digits from `p` on, eight at a time.
inline uint64_t RunValue(const uint8_t* p, int count) {
  uint64_t value = 0;
  for (; count > 8; count -= 8, p += 8) value = value * 100000000 + DigitsOfWord(LoadWord(p), 8);
  return value * TenPowers[count] + DigitsOfWord(LoadWord(p), count);
}

// How the characters of a number divide, from the masks of its digits and
// points (bit k: the character k places on). The first character is a digit
// or a sign (see numberStart_), so it is taken as part of the number
// whatever it is; the number ends at `end`, the first character after it
// that is neither digit nor point. It has the plain shape when `odd` is 0:
// the sign, the point and the end each have a digit between it and the
// next, and there is one point at most.
template <class TMask>
struct TNumberShape {
  int end, lead;
  TMask point, odd;
  bool Pointed() const { return point != 0; }
  // Digits after the point.
  int Fraction() const { return point != 0 ? end - 1 - std::countr_zero(point) : 0; }
};

template <class TMask>
constexpr TNumberShape<TMask> NumberShape(TMask digits, TMask points) {
  const TMask body = digits | points | 1;
  const TMask span = body ^ (body + 1);  // bits 0 to end
  const TMask others = ~digits & span;
  const TMask point = points & span;
  const int end = std::countr_zero(static_cast<TMask>(~body));
  const auto odd = static_cast<TMask>((others & others >> 1) | (point & (point - 1)));
  return {end, static_cast<int>(~digits & 1), point, odd};
}

// The digits of a number's body, its `length` (1 to 8) characters after
// the sign, with `fraction` of them after a point (none when 0), as one
// integer: the point's byte taken out, the digits before it moved up one and
// a '0' put in front, then one word of digits.
constexpr uint64_t WordBodyValue(uint64_t word, int length, int fraction) {
  const uint64_t moved = (uint64_t(1) << (8 * (fraction != 0 ? length - fraction : 0))) - 1;
  const uint64_t joined = ((word << 8) & moved) | (word & ~moved) | '0';
  return DigitsOfWord(joined, length);
}
static_assert(WordBodyValue(0x2035343332312E31, 7, 5) == 112345 && WordBodyValue(0x2020202020203730, 2, 0) == 7);

#if defined(__SSE2__)
// Each digit's weight by its place: a power of ten below 10^4, in the low or
// in the high half of the value, 0 for the point and for what follows the
// body. By length and fraction.
struct TDigitWeights {
  alignas(16) int16_t Low[8];
  alignas(16) int16_t High[8];
};

constexpr auto BodyWeights = [] {
  std::array<std::array<TDigitWeights, 8>, 9> table{};
  for (int length = 1; length <= 8; ++length)
    for (int fraction = 0; fraction < 8 && fraction < length - 1 + (fraction == 0); ++fraction) {
      TDigitWeights& w = table[length][fraction];
      const int point = fraction != 0 ? length - 1 - fraction : length;
      for (int k = 0; k < length; ++k) {
        if (k == point) continue;
        const int place = length - 1 - k - (k < point && fraction != 0 ? 1 : 0);
        int16_t weight = 1;
        for (int i = 0; i < place % 4; ++i) weight = static_cast<int16_t>(weight * 10);
        (place < 4 ? w.Low : w.High)[k] = weight;
      }
    }
  return table;
}();

// WordBodyValue as two sums of digits times weights, which need no moving
// of the digits round the point.
inline uint64_t BodyValue(const uint8_t* body, int length, int fraction) {
  const __m128i characters = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(body));
  // Bytes that are not digits come out as anything, but their weight is 0.
  const __m128i digits = _mm_sub_epi16(_mm_unpacklo_epi8(characters, _mm_setzero_si128()), _mm_set1_epi16('0'));
  const TDigitWeights& w = BodyWeights[length][fraction];
  const __m128i low = _mm_madd_epi16(digits, _mm_load_si128(reinterpret_cast<const __m128i*>(w.Low)));
  const __m128i high = _mm_madd_epi16(digits, _mm_load_si128(reinterpret_cast<const __m128i*>(w.High)));
  // Lanes 0 and 1: the sum of the low products, the sum of the high ones.
  const __m128i pairs = _mm_add_epi32(_mm_unpacklo_epi32(low, high), _mm_unpackhi_epi32(low, high));
  const __m128i sums = _mm_add_epi32(pairs, _mm_srli_si128(pairs, 8));
  const auto both = static_cast<uint64_t>(_mm_cvtsi128_si64(sums));
  return (both >> 32) * 10000 + (both & 0xFFFFFFFF);
}
#else
inline uint64_t BodyValue(const uint8_t* body, int length, int fraction) {
  return WordBodyValue(LoadWord(body), length, fraction);
}
#endif

}  // namespace

// Up to 19 digits with a power of ten up to 22 convert exactly in one
// multiplication or division (both operands are exact doubles); the rest
// goes the long way.
inline bool TTokenizer::NumberValue(const TNumber& n, const uint8_t* start, const uint8_t* end, double& value) {
  const uint64_t significand = n.digits <= 19 ? DigitsValue(n.significand, n.digits) : ~uint64_t(0);
  return ScaledValue(significand, n.exponent, start, end, value);
}

// `significand` is exact, or ~0 when it had too many digits.
inline bool TTokenizer::ScaledValue(uint64_t significand, int64_t exponent, const uint8_t* start, const uint8_t* end,
                                    double& value) {
  if (significand <= (uint64_t(1) << 53) && exponent >= -22 && exponent <= 22) {
    const double m = static_cast<double>(significand);
    const double magnitude = exponent < 0 ? m / Powers[-exponent] : m * Powers[exponent];
    // The sign goes in without a branch: half the numbers of a model are negative.
    const uint64_t negative = *start == '-';
    value = std::bit_cast<double>(std::bit_cast<uint64_t>(magnitude) | negative << 63);
    return true;
  }
  return FromChars({reinterpret_cast<const char*>(start), static_cast<size_t>(end - start)}, value);
}

namespace {
// The window scan takes '0' to '9' for the digits of both runs and '.' for
// the point between them, so it serves only a table that reads numbers that
// way; a number starts with a digit or with a sign whose state leads to the
// digits.
constexpr void FindNumberStarts(TTokenizerTables& t) {
  for (int c = 0; c < 256; ++c) {
    t.numberEnds[c] = (t.next[stInteger][c] == tsNumber ? 1 : 0) | (t.next[stFraction][c] == tsNumber ? 2 : 0);
    t.relaxedStart[c] = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
  }
  const auto isDigit = [](int c) { return c >= '0' && c <= '9'; };
  for (int c = 0; c < 256; ++c) {
    const bool digit = isDigit(c);
    if ((t.next[0][c] == stInteger) != digit || (t.next[stInteger][c] == stInteger) != digit ||
        (t.next[stPoint][c] == stFraction) != digit || (t.next[stFraction][c] == stFraction) != digit ||
        (t.next[stInteger][c] == stPoint) != (c == '.'))
      return;
  }
  for (int c = 0; c < 256; ++c) {
    const int state = t.next[0][c];
    bool sign = state > 0;
    for (int d = '0'; d <= '9'; ++d) sign = sign && t.next[state][d] == stInteger;
    t.numberStart[c] = state == stInteger || sign;
  }
}

template <size_t States, size_t Words>
constexpr TTokenizerTables BuildTables(const TClassTable& classes, const TTransitionRow (&transitions)[States],
                                       const std::array<TDictEntry, Words>& dictionary, bool singleCodeFromEnd) {
  static_assert(States <= MaxTokenizerStates && Words <= 64, "a dictionary entry is one bit of a candidate mask");
  TTokenizerTables t;
  for (size_t state = 0; state < States; ++state)
    for (int c = 0; c < 256; ++c) t.next[state][c] = transitions[state][classes[Upper(uint8_t(c))]];
  for (size_t i = 0; i < Words; ++i) {
    const std::string_view keyword = dictionary[i].Keyword;
    for (int c = 0; c < 256; ++c)
      if (Upper(uint8_t(c)) == uint8_t(keyword.front())) t.byFirst[c] |= uint64_t(1) << i;
    t.byLength[keyword.size()] |= uint64_t(1) << i;
  }
  FindNumberStarts(t);
  // Where a single-character token takes the code of the character after
  // it, none is known to stand for itself.
  for (int c = 0; c < 256 && !singleCodeFromEnd; ++c) {
    const int state = t.next[0][c];
    const auto single = [](int8_t next) { return next == tsSingle; };
    t.singles[c] = state > 0 && std::all_of(t.next[state].begin(), t.next[state].end(), single);
  }
  return t;
}

constexpr TTokenizerTables ObjTables = BuildTables(ObjClasses, ObjTransitions, std::to_array(ObjDictionary), false);
constexpr TTokenizerTables MtlTables = BuildTables(MtlClasses, MtlTransitions, MtlDictionary, true);
}  // namespace

const TTokenizerSyntax ObjSyntax{&ObjTables, ObjDictionary, static_cast<int>(std::size(ObjDictionary)), false};
const TTokenizerSyntax MtlSyntax{&MtlTables, MtlDictionary.data(), static_cast<int>(MtlDictionary.size()), true};

TTokenizer::TTokenizer(const TTokenizerSyntax& syntax)
    : syntax_(syntax),
      next_(syntax.Tables->next),
      byFirst_(syntax.Tables->byFirst),
      byLength_(syntax.Tables->byLength),
      numberStart_(syntax.Tables->numberStart),
      numberEnds_(syntax.Tables->numberEnds),
      relaxedStart_(syntax.Tables->relaxedStart),
      singles_(syntax.Tables->singles) {
  ReleaseText();
}

void TTokenizer::UseAutomatonOnly() {
  numberStart_.fill(false);
  knownWords_ = false;
  knownWord_ = {};
}

void TTokenizer::LoadText(const std::string& fileName) {
  FileDir = FileSystem::FileDir(fileName);
  FileSystem::TFileBytes file;
  std::string why;
  if (!FileSystem::ReadText(fileName, file, BackRoom, &why)) {
    ReleaseText();
    throw EFileError(WithReason("Cannot open file \"" + fileName + "\"", why));
  }
  const TextFile::TEncoding encoding = TextFile::FindEncoding(file.Storage.get(), file.Size);
  // UTF-16 holds a NUL in every character of the ASCII range, where reading stopped.
  if (encoding == TextFile::TEncoding::Utf16LE || encoding == TextFile::TEncoding::Utf16BE) {
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadFile(fileName, bytes)) throw EFileError("Cannot open file \"" + fileName + "\"");
    return SetText(TextFile::Utf16ToUtf8(bytes.data(), bytes.size(), encoding == TextFile::TEncoding::Utf16BE));
  }
  const bool cut = FileSystem::FileSize(fileName) > static_cast<int64_t>(file.Size);
  // The text starts after a mark, where it lies: moved, every page of a mapped file would be copied.
  const size_t mark = encoding == TextFile::TEncoding::Utf8 ? TextFile::Utf8MarkSize : 0;
  Prepare(std::move(file.Storage), mark, file.Size - mark, cut);
}

void TTokenizer::SetText(std::string_view text) {
  const size_t nul = text.find('\0');
  text = text.substr(0, nul);
  FileSystem::TBytes storage = TextStorage(text.size());
  std::memcpy(storage.get(), text.data(), text.size());
  Prepare(std::move(storage), 0, text.size(), nul != std::string_view::npos);
}

void TTokenizer::ReleaseText() { Prepare(TextStorage(0), 0, 0, false); }

void TTokenizer::ReadAlong(const TTokenizer& other) {
  storage_.reset();
  text_ = other.text_;
  length_ = other.length_;
  cutAt_ = other.cutAt_;
  numberStart_ = other.numberStart_;
  knownWords_ = other.knownWords_;
  knownWord_ = {};
  Rewind();
}

void TTokenizer::Seek(int32_t position) {
  read_ = position;
  NextToken();
}

// The bytes are tokenized as read, up to a NUL, which ends the text (the
// callers cut it there); CR, LF and CR LF all end a line (see LineAt), so no
// pass rewrites the line ends.
void TTokenizer::Prepare(FileSystem::TBytes storage, size_t offset, size_t size, bool cut) {
  storage_ = std::move(storage);
  text_ = storage_.get() + offset;
  // Positions are 32-bit; no text that long fits the scene anyway.
  if (size > 0x7FFFFFF0u) size = 0x7FFFFFF0u;
  cutAt_ = cut ? static_cast<int32_t>(size) : -1;
  if (size > 0 && text_[size - 1] != '\r' && text_[size - 1] != '\n') {
    text_[size++] = '\r';
    text_[size++] = '\n';
  }
  length_ = static_cast<int32_t>(size);
  std::memset(text_ + size, EndOfText, TextPadding);
  Rewind();
}

void TTokenizer::Rewind() {
  read_ = 0;
  lineEnds_ = countedTo_ = 0;
  TokenType = tkInvalid;
  tokenStart_ = 0;
  tokenLength_ = 0;
}

std::string_view TTokenizer::TakeLine(bool fromStart) {
  const int32_t from = fromStart ? tokenStart_ : std::min(read_, length_);
  int32_t end = from;
  while (end < length_ && text_[end] != '\r' && text_[end] != '\n' && text_[end] != EndOfText) ++end;
  read_ = end;
  return {reinterpret_cast<const char*>(text_) + from, static_cast<size_t>(end - from)};
}

TTokenizer::TEarlyEnd TTokenizer::EarlyEnd() const {
  if (TokenType == tkEndOfFile && read_ < length_) {
    // A character 26 that only blanks follow is the old end-of-file mark.
    for (int32_t q = read_ + 1; q < length_; ++q)
      if (const uint8_t c = text_[q]; c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != EndOfText)
        return {LineAt(read_), "a character 26"};
  }
  if (cutAt_ >= 0) return {LineAt(cutAt_), "a NUL character"};
  return {};
}

void TTokenizer::WarnAboutText(bool found, const std::string& fileName, const char* nothing,
                               std::vector<std::string>& warnings) const {
  const std::string quoted = "\"" + fileName + "\"";
  if (const TEarlyEnd end = EarlyEnd(); end.line > 0)
    warnings.push_back("Reading of " + quoted + " stops at line " + std::to_string(end.line) + ", at " + end.character +
                       ": the rest of the file is not read.");
  if (!found) warnings.push_back(std::string("No ") + nothing + " found in " + quoted + ".");
}

// Statement counts for the figures of a capacity error: lines from `from`
// on whose first word is `keyword`, in any case.
int32_t TTokenizer::CountStatements(int32_t from, std::string_view keyword) const {
  int32_t count = 0;
  const auto* text = reinterpret_cast<const char*>(text_);
  for (int32_t q = std::clamp(from, 0, length_); q < length_;) {
    while (q < length_ && (text[q] == ' ' || text[q] == '\t')) ++q;
    size_t i = 0;
    while (i < keyword.size() && q + static_cast<int32_t>(i) < length_ &&
           Upper(static_cast<uint8_t>(text[q + i])) == static_cast<uint8_t>(keyword[i]))
      ++i;
    const char after = q + static_cast<int32_t>(i) < length_ ? text[q + i] : '\n';
    if (i == keyword.size() && (after == ' ' || after == '\t' || after == '\r' || after == '\n')) ++count;
    while (q < length_ && text[q] != '\r' && text[q] != '\n') ++q;
    ++q;
  }
  return count;
}

namespace {
bool Blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string LineName(std::string_view line) {
  while (!line.empty() && Blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && Blank(line.back())) line.remove_suffix(1);
  std::string name;
  name.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] != '\\' || i + 1 == line.size() || line[i + 1] != ' ') name += line[i];
  return name;
}

std::vector<std::string> LineWords(std::string_view line) {
  std::vector<std::string> words;
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && Blank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !(Blank(line[i]) && (i == 0 || line[i - 1] != '\\'))) ++i;
    if (i > start) words.push_back(LineName(line.substr(start, i - start)));
  }
  return words;
}

std::string CapacityReached(const std::string& message, int64_t count, int32_t limit) {
  return message + ": the model has " + std::to_string(count) + ", the limit is " + std::to_string(limit);
}

inline void TTokenizer::EndToken(int32_t start, int32_t end) {
  read_ = end;
  tokenStart_ = start < length_ ? start : length_;
  tokenLength_ = static_cast<size_t>((end < length_ ? end : length_) - tokenStart_);
}

inline void TTokenizer::Classify(int state, int32_t end) {
  switch (state) {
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

// From the character at `p`, which entered `state`, over the characters
// that keep it there; `p` ends on the character that left it.
inline int TTokenizer::Run(int state, const uint8_t*& p) const {
  const int8_t* row = next_[state].data();
  int next;
  do next = row[*++p];
  while (next == state);
  return next;
}

// Run for the digit states, which also gather the digits they pass into
// `value` as characters, the "0" of each left in (see DigitsValue); modulo
// 2^64, the caller counts the digits. Two characters a round, each looked
// up only once the one before it stayed.
inline int TTokenizer::RunDigits(int state, const uint8_t*& p, uint64_t& value) const {
  const int8_t* row = next_[state].data();
  uint64_t v = value;
  int next;
  for (;; p += 2) {
    v = v * 10 + p[0];
    if ((next = row[p[1]]) != state) {
      p += 1;
      break;
    }
    v = v * 10 + p[1];
    if ((next = row[p[2]]) != state) {
      p += 2;
      break;
    }
  }
  value = v;
  return next;
}

// The number states in the order a number passes them, gathering its
// digits and its power of ten. Any other state the table gives ends the
// scan; the caller goes on from there.
[[gnu::always_inline]] inline int TTokenizer::ScanNumber(const uint8_t*& p, TNumber& n) const {
  n = {0, 0, 0};
  const uint8_t* const intStart = p;
  int state = RunDigits(stInteger, p, n.significand);
  n.digits = static_cast<int32_t>(p - intStart);
  if (state != stPoint) return state;
  if ((state = next_[stPoint][*++p]) != stFraction) return state;
  const uint8_t* const fracStart = p;
  state = RunDigits(stFraction, p, n.significand);
  n.digits += static_cast<int32_t>(p - fracStart);
  n.exponent = fracStart - p;
  if (state != stExponent) return state;
  bool negative = false;
  if ((state = next_[stExponent][*++p]) == stExponentSign) {
    negative = *p == '-';
    state = next_[stExponentSign][*++p];
  }
  if (state != stExponentDigits) return state;
  const uint8_t* const expStart = p;
  uint64_t e = 0;
  state = RunDigits(stExponentDigits, p, e);
  // Longer exponents are out of the exact range whatever they say.
  e = p - expStart > 9 ? 1000000000 : DigitsValue(e, p - expStart);
  n.exponent += negative ? -int64_t(e) : int64_t(e);
  return state;
}

// A number of the common shape from `p` on: a sign, digits, and a point
// with more digits after it, ended by a character that ends a number in that
// state. Where it ends comes from one mask of the window, the first character
// that is neither digit nor point, so the next token waits on no check and no
// run costs a branch per digit; the checks and the value follow from the same
// masks. False, with `p` where it was, for anything else, which the automaton
// then reads from the token start.
[[gnu::always_inline]] inline bool TTokenizer::FastNumber(const uint8_t*& p, double& value) const {
  const auto [digits, points] = CharMasks(p);
  const auto n = NumberShape(digits, points);
  if (n.end > n.lead + 8) [[unlikely]] {
    // Out of line, and `p` passed as a copy, so that it stays in a register here.
    const uint8_t* const end = LongNumber(p, value);
    if (end == nullptr) return false;
    p = end;
    return true;
  }
  if (n.odd != 0 || !EndsNumber(p[n.end], n.Pointed())) return false;
  // The sign is stepped over without a branch; at most 8 characters remain.
  const int fraction = n.Fraction();
  const double magnitude = static_cast<double>(BodyValue(p + n.lead, n.end - n.lead, fraction)) / Powers[fraction];
  // Exact: the significand has at most 8 digits.
  value = std::bit_cast<double>(std::bit_cast<uint64_t>(magnitude) | uint64_t(*p == '-') << 63);
  p += n.end;
  return true;
}

// FastNumber for more than 8 characters after the sign: up to 19 digits, seen
// through a window of 32 characters. Where the number ends, or nullptr.
const uint8_t* TTokenizer::LongNumber(const uint8_t* p, double& value) const {
  const TCharMasks low = CharMasks(p), high = CharMasks(p + 16);
  // The bit past the window ends every run inside it.
  const auto n = NumberShape(low.digits | uint64_t(high.digits) << 16, low.points | uint64_t(high.points) << 16);
  const int fraction = n.Fraction(), whole = n.end - n.lead - fraction - n.Pointed();
  if (n.end >= static_cast<int>(NumberWindow) || n.odd != 0 || whole + fraction > 19 ||
      !EndsNumber(p[n.end], n.Pointed()))
    return nullptr;
  uint64_t significand = RunValue(p + n.lead, whole);
  if (fraction > 0) significand = significand * TenPowers[fraction] + RunValue(p + n.end - fraction, fraction);
  return ScaledValue(significand, -fraction, p, p + n.end, value) ? p + n.end : nullptr;
}

// The next token from `p` on, kept in locals so that a run of numbers is
// read without storing each one's state: where it starts, the state that
// ended it (tsInvalid also for a number out of range) and, for a number, its
// value. `p` ends on the character that ended it. The number scan is forced
// inline: left to itself the compiler keeps it as a call.
[[gnu::always_inline]] inline int TTokenizer::Scan(const uint8_t*& p, const uint8_t*& start, double& value) const {
  int state;
  for (;;) {
    while ((state = next_[0][*p]) == 0) ++p;
    start = p;
    if (numberStart_[*p] && FastNumber(p, value)) return tsNumber;
    while (state > 0 && state != stInteger) state = Run(state, p);
    if (state == stInteger) {
      TNumber number;
      state = ScanNumber(p, number);
      // A number ends on a character of the text or on the first end-of-text after it.
      if (state == tsNumber) return NumberValue(number, start, p, value) ? tsNumber : tsInvalid;
      while (state > 0) state = Run(state, p);
    }
    if (state < 0) {
      // Out of line, and `p` kept out of it, so that it stays in a register here.
      if ((state == tsInvalid || state == tsSingle) && relaxedStart_[*start]) [[unlikely]]
        if (const uint8_t* const end = RelaxedNumber(start, value)) {
          p = end;
          return tsNumber;
        }
      return state;
    }
    ++p;  // a comment ended: back between tokens
  }
}

// The shapes of numbers that the automaton refuses and C's strtod reads
// ("2.", ".5", "-1.", "1e-3", "1E+05") are numbers too, so long as a
// character that ends a number follows them; the automaton's verdict stands
// for everything else.
// Where the number ends, or nullptr.
const uint8_t* TTokenizer::RelaxedNumber(const uint8_t* start, double& value) const {
  const uint8_t* body = start + (*start == '+' || *start == '-');
  const auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  if (!digit(*body) && !(*body == '.' && digit(body[1]))) return nullptr;
  const uint8_t* last = body;
  while (digit(*last) || *last == '.' || *last == 'e' || *last == 'E' || *last == '+' || *last == '-') ++last;
  const char* first = reinterpret_cast<const char*>(*start == '+' ? body : start);
  double v;
  const auto [end, error] = std::from_chars(first, reinterpret_cast<const char*>(last), v);
  const auto* stop = reinterpret_cast<const uint8_t*>(end);
  if (error != std::errc() || !EndsNumber(*stop, true)) return nullptr;
  value = v;
  return stop;
}

// Makes the token that Scan found the current one. A short word is kept
// with the character that ended it, for TakeKnownWord.
inline void TTokenizer::Take(int state, const uint8_t* start, const uint8_t* p, double value) {
  const int32_t end = static_cast<int32_t>(p - text_);
  EndToken(static_cast<int32_t>(start - text_), end);
  if (state == tsNumber) {
    TokenValue = value;
    TokenType = tkNumber;
    return;
  }
  Classify(state, end);
  if (state == tsWord && knownWords_ && p - start < 8) {
    const int32_t length = static_cast<int32_t>(p - start);
    const uint64_t mask = length == 7 ? ~uint64_t(0) : (uint64_t(1) << (8 * (length + 1))) - 1;
    knownWord_ = {LoadWord(start) & mask, mask, length, TokenType};
  }
}

// The automaton reads a token from its first character on alone, so the
// characters of the last short word and the one that ended it, met again
// where a token starts, are the same token.
inline bool TTokenizer::IsKnownWord(const uint8_t* p) const {
  return ((LoadWord(p) ^ knownWord_.characters) & knownWord_.mask) == 0;
}

inline bool TTokenizer::TakeKnownWord(const uint8_t* p) {
  if (!IsKnownWord(p)) return false;
  const int32_t start = static_cast<int32_t>(p - text_);
  EndToken(start, start + knownWord_.length);
  TokenType = knownWord_.type;
  return true;
}

void TTokenizer::NextToken() {
  // The character that ended the previous token is read again as this one's first.
  const uint8_t* p = text_ + read_;
  while (next_[0][*p] == 0) ++p;
  if (TakeKnownWord(p)) return;
  const uint8_t* start;
  double value = 0;
  const int state = Scan(p, start, value);
  Take(state, start, p, value);
}

int32_t TTokenizer::ReadNumbers(double* values, int32_t most) {
  if (TokenType != tkNumber || most <= 0) return 0;
  values[0] = TokenValue;
  return 1 + NextNumbers(values + 1, most - 1);
}

int32_t TTokenizer::NextNumbers(double* values, int32_t most) {
  // The character that ended the previous token is read again as this one's first.
  return NumbersFrom(text_ + read_, values, 0, most);
}

// NextNumbers from `p` on, with `count` numbers stored already.
inline int32_t TTokenizer::NumbersFrom(const uint8_t* p, double* values, int32_t count, int32_t most) {
  for (;; ++count) {
    // A number of the common shape goes straight into its place; anything
    // else, and the token after the last one wanted, goes through Scan.
    while (next_[0][*p] == 0) ++p;
    if (count < most && numberStart_[*p] && FastNumber(p, values[count])) continue;
    if (TakeKnownWord(p)) return count;
    const uint8_t* start;
    double value = 0;
    const int state = Scan(p, start, value);
    if (state != tsNumber || count == most) {
      Take(state, start, p, value);
      return count;
    }
    values[count] = value;
  }
}

int32_t TTokenizer::ReadJoinedNumbers(double* values, int32_t parts, uint8_t joint) {
  values[0] = TokenValue;
  const uint8_t* p = text_ + read_;
  for (int32_t k = 1; k < parts; ++k) {
    // The joint right after the number is a token of its own, and the next
    // one starts after it: no word can start with either.
    const uint8_t* q = p + 1;
    if (*p == joint && singles_[joint] && numberStart_[*q] && FastNumber(q, values[k])) {
      p = q;
      continue;
    }
    read_ = static_cast<int32_t>(p - text_);
    NextToken();
    if (TokenType != joint) return k;
    NextToken();
    if (TokenType != tkNumber) return k;
    values[k] = TokenValue;
    p = text_ + read_;
  }
  read_ = static_cast<int32_t>(p - text_);
  NextToken();
  return parts;
}

int32_t TTokenizer::NumberStatements(double* values, int32_t least, int32_t most, TNumberSink& sink, int32_t before) {
  const int32_t keyword = TokenType;
  const uint8_t* p = text_ + read_;
  const uint8_t* const limit = text_ + std::min(before, length_);
  for (;;) {
    int32_t count = 0;
    for (;; ++count) {
      while (next_[0][*p] == 0) ++p;
      if (count == most || !numberStart_[*p] || !FastNumber(p, values[count])) break;
    }
    // Where NextNumbers would take the same keyword as the next token, the
    // statement is complete; nothing of the tokenizer's state is stored
    // until a statement ends some other way.
    if (count < least || knownWord_.type != keyword || p >= limit || !IsKnownWord(p))
      return NumbersFrom(p, values, count, most);
    sink.Take(values, count);
    p += knownWord_.length;
  }
}

// The text keeps its line ends as written, yet lines count as if every line
// ended in CR LF with the CR stopping the token before it: a line end (CR LF,
// a lone CR or a lone LF) counts once the character after its first one has
// been read. A line end that stops a token thus counts when the next token
// reads past it, and one read again does not count twice.
int32_t TTokenizer::LineAt(int32_t readPosition) const {
  if (readPosition < countedTo_) lineEnds_ = countedTo_ = 0;
  const uint8_t* t = text_;
  int32_t q = countedTo_;
  int32_t ends = lineEnds_;
  if (q == 0 && readPosition > 0) ends += t[q++] == '\r' || t[0] == '\n';
  for (; q < readPosition; ++q) ends += (t[q] == '\r') | ((t[q] == '\n') & (t[q - 1] != '\r'));
  lineEnds_ = ends;
  countedTo_ = q;
  return 1 + ends;
}

// Entries are tried in dictionary order, but only those that start with
// the word's first letter and have its length.
int32_t TTokenizer::LookUp(std::string_view word) const {
  if (word.size() >= KeywordLimit) return tkName;
  uint64_t candidates = byFirst_[static_cast<uint8_t>(word.front())] & byLength_[word.size()];
  for (; candidates != 0; candidates &= candidates - 1) {
    const TDictEntry& entry = syntax_.Dictionary[std::countr_zero(candidates)];
    if (SameRest(word, entry.Keyword)) return entry.Code;
  }
  return tkName;
}
