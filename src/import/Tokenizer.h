#pragma once
// The table-driven automaton that cuts an OBJ or MTL text into tokens: one
// character of lookahead, one table look-up per character, and token texts
// that are views into the loaded text, so no token costs an allocation.
// Numbers of the common shape are read a window of characters at a time,
// and a short word met again is taken as the last one read, with the same
// tokens and values as the automaton gives.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

// Token type codes: 0 to 255 are single characters, keywords start at 304.
constexpr int32_t tkEndOfFile = 300;
constexpr int32_t tkInvalid = 301;
constexpr int32_t tkNumber = 302;
constexpr int32_t tkName = 303;

// Keyword codes of the OBJ dictionary.
namespace ObjKeyword {
enum : int32_t { V = 304, VT, VN, VP, MTLLIB, USEMTL, O, G, F, L };
}

// Keyword codes of the MTL dictionary; the option words are written with a
// leading "-" in the files.
namespace MtlKeyword {
enum : int32_t {
  NEWMTL = 304, KA, KD, KS, TF, SPECTRAL, XYZ, FACTOR, ILLUM, D, NS, EXPONENT, SHARPNESS, NI,
  MAP_KA, MAP_KD, MAP_KS, MAP_NS, MAP_D, MAP_AAT, DECAL, DISP, BUMP, R, G, B, M, L, Z, REFL,
  SPHERE, CUBE_SIDE, CUBE_TOP, CUBE_BOTTOM, CUBE_FRONT, CUBE_BACK, CUBE_LEFT, CUBE_RIGHT, ON, OFF,
  TR, HALO, BLENDU, BLENDV, CC, CLAMP, MM, TEXTRES, OPT_S, OPT_T, OPT_O, IMFCHAN, BM, BOOST, TYPE
};
}

struct TDictEntry {
  std::string_view Keyword;  // upper case
  int32_t Code;
};

constexpr int TokenClassCount = 12;
using TClassTable = std::array<uint8_t, 256>;
using TTransitionRow = std::array<int8_t, TokenClassCount>;

// Results of the automaton: a negative state ends the token.
constexpr int8_t tsNumber = -1;
constexpr int8_t tsWord = -2;
constexpr int8_t tsSingle = -3;
constexpr int8_t tsEnd = -4;
constexpr int8_t tsInvalid = -5;

// Both automata read a number through the same states: digits, the point,
// the fraction digits, the E, its sign, the exponent digits.
constexpr int stInteger = 2;
constexpr int stPoint = 3;
constexpr int stFraction = 4;
constexpr int stExponent = 5;
constexpr int stExponentSign = 6;
constexpr int stExponentDigits = 7;

struct TTokenizerTables;

// What tells the OBJ tokenizer from the MTL one.
struct TTokenizerSyntax {
  // Built from the syntax's classes and automaton as the program is
  // compiled, so that a tokenizer starts without working them out.
  const TTokenizerTables* Tables;
  const TDictEntry* Dictionary;
  int DictionarySize;
  // A single-character token takes the code of the character that ended it
  // (upper-cased) rather than of its own first character.
  bool SingleCodeFromEnd;
};

extern const TTokenizerSyntax ObjSyntax;
extern const TTokenizerSyntax MtlSyntax;

// Takes the numbers of each statement that TTokenizer::NumberStatements
// reads: `count` values, as NextNumbers stores them.
class TNumberSink {
public:
  virtual void Take(const double* values, int32_t count) = 0;

protected:
  ~TNumberSink() = default;
};

// A TNumberSink that hands each statement to `take`.
template <class TTake>
class TNumberSinkOf final : public TNumberSink {
public:
  explicit TNumberSinkOf(TTake take) : take_(take) {}
  void Take(const double* values, int32_t count) override { take_(values, count); }

private:
  TTake take_;
};

// Truncation toward zero into 32 bits, saturating where the value does not fit.
inline int32_t Truncate(double value) {
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Names as the tolerant reading takes them from the rest of a line: blanks
// around them dropped, and a backslash before a space standing for the space.
std::string LineName(std::string_view line);
// The words of a line, split at blanks that no backslash escapes.
std::vector<std::string> LineWords(std::string_view line);
// A capacity message completed with what the model holds and what fits.
std::string CapacityReached(const std::string& message, int64_t count, int32_t limit);

constexpr int MaxTokenizerStates = 14;
// Every keyword is shorter.
constexpr size_t KeywordLimit = 16;

// What a tokenizer looks characters up in.
struct TTokenizerTables {
  // Next state for each state and character, the class table folded in.
  std::array<std::array<int8_t, 256>, MaxTokenizerStates> next{};
  // Dictionary entries (one bit each) by the first character of a word, as
  // written, and by its length.
  std::array<uint64_t, 256> byFirst{};
  std::array<uint64_t, KeywordLimit> byLength{};
  // The characters a number may start with, for the window scan; none when
  // numbers go through the automaton alone.
  std::array<bool, 256> numberStart{};
  // For each character, whether it ends a number in the integer digits
  // (bit 0) and in the fraction digits (bit 1).
  std::array<uint8_t, 256> numberEnds{};
  // The characters a number of a shape the automaton refuses may start with.
  std::array<bool, 256> relaxedStart{};
  // The characters that are a one-character token of their own code
  // wherever they stand.
  std::array<bool, 256> singles{};
};

class TTokenizer {
public:
  explicit TTokenizer(const TTokenizerSyntax& syntax);

  // Reads the file as one text and rewinds; raises EFileError when it
  // cannot be read. FileDir becomes the file's directory.
  void LoadText(const std::string& fileName);
  // The same from bytes already in memory.
  void SetText(std::string_view text);
  void ReleaseText();
  // Reads the text that `other` holds, which must stay loaded meanwhile,
  // with its way of reading numbers and words.
  void ReadAlong(const TTokenizer& other);
  // Makes the token that starts at `position` the current one, as a
  // reading from the start that came there would: `position` is a token's
  // first character, such as the first one after a line end that is no
  // blank.
  void Seek(int32_t position);
  // Back to the first token of the same text, for a second reading.
  void Rewind();
  // Reads every token through the automaton, character by character, as
  // the reference that the window scan of numbers and the taking of a word
  // met again are checked against.
  void UseAutomatonOnly();

  void NextToken();
  // From the current token on, while it is a number and fewer than `most`
  // are stored: stores its value and reads the next token. Returns the count.
  int32_t ReadNumbers(double* values, int32_t most);
  // NextToken, then ReadNumbers, in one pass.
  int32_t NextNumbers(double* values, int32_t most);
  // NextNumbers for each statement of the current token's keyword while the
  // keyword comes back: a statement of `least` to `most` numbers followed by
  // the same keyword goes to `sink`, and the keyword is taken. The last
  // statement is left in `values` as NextNumbers leaves it, with its count
  // returned. Runs of vertices are read this way without leaving the scan.
  // A keyword that starts at `before` or later ends the run all the same.
  int32_t NumberStatements(double* values, int32_t least, int32_t most, TNumberSink& sink,
                           int32_t before = INT32_MAX);
  // Numbers joined by `joint` tokens, as in "1/2/3", from the current token,
  // a number, on: stores it and up to `parts` - 1 after it, and returns how
  // many it stored. The current token is then the one after the last joint
  // or number that fits, read as NextToken reads it. A joint is a token whose
  // type is the character `joint`.
  int32_t ReadJoinedNumbers(double* values, int32_t parts, uint8_t joint);
  // The rest of the current token's line, from its first character
  // (`fromStart`) or from the one that ended it, without the line end;
  // NextToken goes on from the line end.
  std::string_view TakeLine(bool fromStart);
  // Where a NUL or a character 26 stopped the text before its end, once the
  // end of text has been read: the line and what stopped it; line 0 when the
  // text was read to its end.
  struct TEarlyEnd {
    int32_t line = 0;
    const char* character = "";
  };
  TEarlyEnd EarlyEnd() const;
  // Adds the warnings for a text that stopped early or, `found` false, held
  // no statement the reader knows (`nothing`).
  void WarnAboutText(bool found, const std::string& fileName, const char* nothing,
                     std::vector<std::string>& warnings) const;
  int32_t CountStatements(int32_t from, std::string_view keyword) const;
  // Characters of the current token as written; valid until the next load.
  std::string_view TokenText() const {
    return {reinterpret_cast<const char*>(text_) + tokenStart_, tokenLength_};
  }
  // Where the current token starts in the text.
  int32_t TokenStart() const { return tokenStart_; }
  // The text as loaded, with a line end after its last line; end-of-text
  // characters follow it.
  std::string_view Text() const { return {reinterpret_cast<const char*>(text_), static_cast<size_t>(length_)}; }
  // 1 + the line ends read so far: where the current token ended.
  int32_t LineNumber() const { return LineAt(read_); }
  // Position of the last character read, to ask for its line later.
  int32_t ReadPosition() const { return read_; }
  int32_t LineAt(int32_t readPosition) const;

  double TokenValue = 0;
  int32_t TokenType = tkInvalid;
  std::string FileDir;

private:
  // A number as its states read it: integer and fraction digits gathered
  // as characters into one significand (its value exact when `digits` is at
  // most 19), and the power of ten that scales it.
  struct TNumber {
    uint64_t significand;
    int32_t digits;
    int64_t exponent;
  };

  void Prepare(FileSystem::TBytes storage, size_t offset, size_t size, bool cut);
  const uint8_t* RelaxedNumber(const uint8_t* start, double& value) const;
  int Run(int state, const uint8_t*& p) const;
  int RunDigits(int state, const uint8_t*& p, uint64_t& value) const;
  int ScanNumber(const uint8_t*& p, TNumber& number) const;
  void EndToken(int32_t start, int32_t end);
  void Classify(int state, int32_t end);
  static bool NumberValue(const TNumber& number, const uint8_t* start, const uint8_t* end, double& value);
  static bool ScaledValue(uint64_t significand, int64_t exponent, const uint8_t* start, const uint8_t* end,
                          double& value);
  bool FastNumber(const uint8_t*& p, double& value) const;
  const uint8_t* LongNumber(const uint8_t* p, double& value) const;
  // Whether `c` ends a number in the fraction digits (`pointed`) or in the integer digits.
  bool EndsNumber(uint8_t c, bool pointed) const { return (numberEnds_[c] & (pointed ? 2 : 1)) != 0; }
  bool IsKnownWord(const uint8_t* p) const;
  bool TakeKnownWord(const uint8_t* p);
  int32_t NumbersFrom(const uint8_t* p, double* values, int32_t count, int32_t most);
  int Scan(const uint8_t*& p, const uint8_t*& start, double& value) const;
  void Take(int state, const uint8_t* start, const uint8_t* p, double value);
  int32_t LookUp(std::string_view word) const;

  const TTokenizerSyntax& syntax_;
  // The syntax's tables, held here beside the text they read.
  std::array<std::array<int8_t, 256>, MaxTokenizerStates> next_;
  std::array<uint64_t, 256> byFirst_;
  std::array<uint64_t, KeywordLimit> byLength_;
  std::array<bool, 256> numberStart_;  // UseAutomatonOnly clears it
  std::array<uint8_t, 256> numberEnds_;
  std::array<bool, 256> relaxedStart_;
  std::array<bool, 256> singles_;
  // The last word of at most 7 characters: its characters and the one that
  // ended it (in the low bytes that `mask` keeps), its length and its type.
  // The first never matches: a NUL ends the text, so no token starts with one.
  struct TKnownWord {
    uint64_t characters = 0;
    uint64_t mask = 0xFF;
    int32_t length = 0;
    int32_t type = tkInvalid;
  };
  TKnownWord knownWord_;
  bool knownWords_ = true;
  // The text, then a line end if the last line had none, then
  // end-of-text characters that the automaton may read past the end; in
  // `storage_`, or in another tokenizer's (ReadAlong).
  FileSystem::TBytes storage_;
  uint8_t* text_ = nullptr;
  int32_t length_ = 0;
  // Where a NUL cut the text, or -1.
  int32_t cutAt_ = -1;
  int32_t read_ = 0;  // last position read; everything before it has been read
  int32_t tokenStart_ = 0;
  size_t tokenLength_ = 0;
  // Line ends counted so far, up to (not including) countedTo_.
  mutable int32_t lineEnds_ = 0;
  mutable int32_t countedTo_ = 0;
};
