/*
 * Feeds short texts to TTokenizer under the OBJ and MTL syntaxes and checks what comes back
 * against results written out by hand or converted by std::from_chars. Tokens drains a text into a
 * list of Tok, which the table of cases and the keyword test compare with the expected tokens. The
 * other tests drive a tokenizer themselves, since they look at line numbers, exact values, the
 * folder or a thrown error. Where tokens are read, the text is set first and NextToken is called
 * before the type, value or line is looked at.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "import/Tokenizer.h"
#include "platform/Exception.h"

namespace {

// One token as the tests compare it, with the type deciding which of the other two fields counts.
struct Tok {
  int32_t type;
  std::string text;  // compared for words, invalid and single-character tokens
  double value;      // compared for numbers
};

// Numbers compare by value alone, so expected ones need no text. As 0.0 == -0.0, the sign of a
// zero goes unnoticed here; NumbersAreCorrectlyRounded checks it.
bool operator==(const Tok& a, const Tok& b) {
  if (a.type != b.type) return false;
  return a.type == tkNumber ? a.value == b.value : a.text == b.text;
}

// Lets GoogleTest print readable token lists when two of them differ.
std::ostream& operator<<(std::ostream& out, const Tok& t) {
  return out << "{" << t.type << ", \"" << t.text << "\", " << t.value << "}";
}

// Every token up to the end of the text, the end excluded.
std::vector<Tok> Tokens(const TTokenizerSyntax& syntax, const std::string& text) {
  TTokenizer tokenizer(syntax);
  tokenizer.SetText(text);
  std::vector<Tok> tokens;
  // The first NextToken comes before the first test of TokenType, so an empty text gives an empty
  // list.
  for (tokenizer.NextToken(); tokenizer.TokenType != tkEndOfFile; tokenizer.NextToken()) {
    tokens.push_back({tokenizer.TokenType, std::string(tokenizer.TokenText()),
                      tokenizer.TokenType == tkNumber ? tokenizer.TokenValue : 0});
    // A tokenizer that never reports the end stops here with 1001 tokens, and the comparison fails
    // instead of the test hanging.
    if (tokens.size() > 1000) break;
  }
  return tokens;
}

Tok Num(double v) { return {tkNumber, "", v}; }
Tok Name(const std::string& s) { return {tkName, s, 0}; }
// The text includes the character that broke the token, as in "12a" for "12ab".
Tok Bad(const std::string& s) { return {tkInvalid, s, 0}; }
// Goes through unsigned char so that a byte such as \xe9 is expected as 233 and not as a negative
// type.
Tok Char(char c) { return {static_cast<unsigned char>(c), std::string(1, c), 0}; }
Tok Key(int32_t code, const std::string& s) { return {code, s, 0}; }

// One text with the tokens it must give under either syntax. The end token is not listed.
struct TokenCase {
  const char* label;
  std::string text;
  std::vector<Tok> obj;
  std::vector<Tok> mtl;
};

void PrintTo(const TokenCase& c, std::ostream* out) { *out << c.label; }

class TokenTable : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenTable, ObjAndMtlTokens) {
  const TokenCase& c = GetParam();
  EXPECT_EQ(Tokens(ObjSyntax, c.text), c.obj) << "OBJ: " << c.label;
  EXPECT_EQ(Tokens(MtlSyntax, c.text), c.mtl) << "MTL: " << c.label;
}

// In MTL a single-character token is coded by the character that ended it.
Tok MtlChar(char c, char end) { return {static_cast<unsigned char>(end), std::string(1, c), 0}; }

// The labels contain spaces, which test names may not, so tests are named by position, "case0" and
// up, and inserting a case renames those after it. Several rows show where the syntaxes part:
// "1.5/2" is a number, a slash and a number in OBJ, while in MTL the slash makes "1.5/" malformed
// and 2 follows as a number. Likewise "-x" is two tokens in OBJ and one name in MTL.
INSTANTIATE_TEST_SUITE_P(
    Tokenizer, TokenTable,
    testing::Values(
        TokenCase{"tabs separate fields",
                  "v\t1.00 0.00\t-1.04\r\n",
                  {Key(ObjKeyword::V, "v"), Num(1), Num(0), Num(-1.04)},
                  {Name("v"), Num(1), Num(0), Num(-1.04)}},
        TokenCase{"slash after a number",
                  "1.5/2\r\n",
                  {Num(1.5), Char('/'), Num(2)},
                  {Bad("1.5/"), Num(2)}},
        TokenCase{"signs", "-5 +5 -x\r\n",
                  {Num(-5), Num(5), Char('-'), Name("x")},
                  {Num(-5), Num(5), Name("-x")}},
        TokenCase{"number running into letters", "12ab cd\r\n",
                  {Bad("12a"), Name("b"), Name("cd")},
                  {Bad("12a"), Key(MtlKeyword::B, "b"), Name("cd")}},
        TokenCase{"numbers as strtod reads them", "1.0E-3 2.5e+2 1E5 1. .5 -.5 +2.e1 1e 1.5+e2\r\n",
                  {Num(0.001), Num(250), Num(1e5), Num(1), Num(0.5), Num(-0.5), Num(20), Bad("1e"), Bad("1.5+"),
                   Name("e2")},
                  {Num(0.001), Num(250), Num(1e5), Num(1), Num(0.5), Num(-0.5), Num(20), Bad("1e"),
                   Bad("1.5+"), Name("e2")}},
        TokenCase{"words hold anything up to white space", "file.mtl tex/wood.bmp a#b\r\n",
                  {Name("file.mtl"), Name("tex/wood.bmp"), Name("a#b")},
                  {Name("file.mtl"), Name("tex/wood.bmp"), Name("a#b")}},
        TokenCase{"comments run to the line end", "# f 1 2 3\r\nvt # x\r\n",
                  {Key(ObjKeyword::VT, "vt")},
                  {Name("vt")}},
        TokenCase{"character 26 ends the text", "1 \x1a 2\r\n", {Num(1)}, {Num(1)}},
        TokenCase{"character 26 right after a word", "ab\x1a cd\r\n", {Name("ab")}, {Name("ab")}},
        // It ends the comment, so the rest of that line is read as tokens.
        TokenCase{"character 26 inside a comment", "#a\x1a b\r\n7\r\n", {Name("b"), Num(7)},
                  {Key(MtlKeyword::B, "b"), Num(7)}},
        TokenCase{"stray underscore and sign", "_ + \r\n",
                  {Char('_'), Char('+')},
                  {MtlChar('_', ' '), MtlChar('+', ' ')}},
        TokenCase{"option words in MTL", "-blendu on -s_2 -a.b\r\n",
                  {Char('-'), Name("blendu"), Name("on"), Char('-'), Name("s_2"), Char('-'), Name("a.b")},
                  {Key(MtlKeyword::BLENDU, "-blendu"), Key(MtlKeyword::ON, "on"), Name("-s_2"), Bad("-a."),
                   Key(MtlKeyword::B, "b")}},
        TokenCase{"keywords whatever their case", "UseMtl mtllib F newmtl map_kd\r\n",
                  {Key(ObjKeyword::USEMTL, "UseMtl"), Key(ObjKeyword::MTLLIB, "mtllib"), Key(ObjKeyword::F, "F"),
                   Name("newmtl"), Name("map_kd")},
                  {Name("UseMtl"), Name("mtllib"), Name("F"), Key(MtlKeyword::NEWMTL, "newmtl"),
                   Key(MtlKeyword::MAP_KD, "map_kd")}},
        TokenCase{"number out of range", "1.0E999 7\r\n", {Bad("1.0E999"), Num(7)}, {Bad("1.0E999"), Num(7)}},
        TokenCase{"bytes from 128 up are characters", "\xe9t\xe9 \r\n",
                  {Char('\xe9'), Name("t\xe9")},
                  {MtlChar('\xe9', 'T'), Name("t\xe9")}},
        // Digit runs of odd and even length, the last one with no line end after it.
        TokenCase{"numbers up to the end of the text", "1 22 333 4444 0.5 2.25 1.0E7 1.0E17",
                  {Num(1), Num(22), Num(333), Num(4444), Num(0.5), Num(2.25), Num(1e7), Num(1e17)},
                  {Num(1), Num(22), Num(333), Num(4444), Num(0.5), Num(2.25), Num(1e7), Num(1e17)}},
        TokenCase{"number right before character 26", "2.25\x1a", {Num(2.25)}, {Num(2.25)}},
        TokenCase{"empty text", "", {}, {}}),
    [](const testing::TestParamInfo<TokenCase>& info) { return "case" + std::to_string(info.index); });

// A word and the token type it must have under one syntax; the pointer refers to ObjSyntax or
// MtlSyntax and owns nothing.
struct KeywordCase {
  const TTokenizerSyntax* syntax;
  const char* word;
  int32_t code;
};

// The codes are plain numbers, so a shift in the keyword constants fails here even if the
// tokenizer and its constants still agree. Words such as "s", "Ke" and "-texres" are no keywords
// and must come back as names.
TEST(Tokenizer, KeywordCodes) {
  const KeywordCase cases[] = {
      {&ObjSyntax, "usemtl", 309}, {&ObjSyntax, "MTLLIB", 308}, {&ObjSyntax, "v", 304},  {&ObjSyntax, "vt", 305},
      {&ObjSyntax, "vn", 306},     {&ObjSyntax, "vp", 307},     {&ObjSyntax, "o", 310},  {&ObjSyntax, "g", 311},
      {&ObjSyntax, "f", 312},      {&ObjSyntax, "l", 313},      {&ObjSyntax, "s", tkName},
      {&MtlSyntax, "newmtl", 304}, {&MtlSyntax, "Ka", 305},     {&MtlSyntax, "Tf", 308}, {&MtlSyntax, "spectral", 309},
      {&MtlSyntax, "illum", 312},  {&MtlSyntax, "d", 313},      {&MtlSyntax, "Ns", 314}, {&MtlSyntax, "sharpness", 316},
      {&MtlSyntax, "Ni", 317},     {&MtlSyntax, "map_Ka", 318}, {&MtlSyntax, "map_d", 322},
      {&MtlSyntax, "bump", 326},   {&MtlSyntax, "r", 327},      {&MtlSyntax, "z", 332},  {&MtlSyntax, "refl", 333},
      {&MtlSyntax, "cube_right", 341}, {&MtlSyntax, "off", 343}, {&MtlSyntax, "Tr", 344},
      {&MtlSyntax, "-halo", 345},  {&MtlSyntax, "-mm", 350},    {&MtlSyntax, "-textres", 351},
      {&MtlSyntax, "-texres", tkName}, {&MtlSyntax, "-s", 352}, {&MtlSyntax, "-o", 354},
      {&MtlSyntax, "-imfchan", 355}, {&MtlSyntax, "-type", 358}, {&MtlSyntax, "Ke", tkName},
  };
  for (const auto& c : cases) {
    const auto tokens = Tokens(*c.syntax, std::string(c.word) + "\r\n");
    // Must hold before tokens[0] is used; it also shows that an option such as "-halo" is read as
    // one token.
    ASSERT_EQ(tokens.size(), 1u) << c.word;
    EXPECT_EQ(tokens[0].type, c.code) << c.word;
    // The case of the word survives, although keywords match in either case.
    EXPECT_EQ(tokens[0].text, c.word);
  }
}

TEST(Tokenizer, LineFeedReadAgainIsCountedOnce) {
  TTokenizer t(ObjSyntax);
  t.SetText("\r\nv 1\r\n\r\nf 2\r\n");
  const int32_t expected[][2] = {{ObjKeyword::V, 2}, {tkNumber, 2}, {ObjKeyword::F, 4}, {tkNumber, 4}, {tkEndOfFile, 5}};
  for (const auto& [type, line] : expected) {
    t.NextToken();
    EXPECT_EQ(t.TokenType, type);
    EXPECT_EQ(t.LineNumber(), line);
  }
  // Asking again after the end must return the end once more and leave the line number alone.
  t.NextToken();
  EXPECT_EQ(t.TokenType, tkEndOfFile);
  EXPECT_EQ(t.LineNumber(), 5);
}

// A malformed number swallows the line end that stopped it; the next lines
// still carry their own numbers.
TEST(Tokenizer, InvalidNumberAtLineEndKeepsLineNumbers) {
  for (const TTokenizerSyntax* syntax : {&ObjSyntax, &MtlSyntax}) {
    TTokenizer t(*syntax);
    t.SetText("s 1.\r\nx 2.\n\r\nname\r\n");
    std::vector<int32_t> lines;
    // Only names are collected. "s", "x" and "name" are keywords in neither syntax, so one
    // expected list serves both.
    for (t.NextToken(); t.TokenType != tkEndOfFile; t.NextToken())
      if (t.TokenType == tkName) lines.push_back(t.LineNumber());
    EXPECT_EQ(lines, (std::vector<int32_t>{1, 2, 4}));
  }
}

// Numbers take the fast exact path or the library's conversion; both must
// give the correctly rounded double.
TEST(Tokenizer, NumbersAreCorrectlyRounded) {
  // The fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937_64 random(42);
  std::vector<std::string> texts = {"0.1", "-0.0", "123456789012345678.5", "9007199254740993.0",
                                    "0.30000000000000004", "1.7976931348623157E308", "4.9E-324",
                                    "2.2250738585072014E-308", "0.000000000000000000000001234"};
  for (int i = 0; i < 2000; ++i) {
    char buf[64];
    // Gives values between about -1003.009 and 1003.009 with 0 to 8 decimals, so some have no
    // decimal point at all.
    std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(random() % 9),
                  (static_cast<double>(random() % 2000001) - 1000000.0) / 997.0);
    texts.push_back(buf);
  }
  for (const auto& text : texts) {
    TTokenizer t(ObjSyntax);
    t.SetText(text + "\r\n");
    t.NextToken();
    ASSERT_EQ(t.TokenType, tkNumber) << text;
    double expected = 0;
    // Can take the text as it is, because none of these numbers starts with a plus sign, which
    // std::from_chars would refuse.
    std::from_chars(text.data(), text.data() + text.size(), expected);
    EXPECT_EQ(t.TokenValue, expected) << text;
    // Needed beside the comparison above, which would accept 0.0 for "-0.0".
    EXPECT_EQ(std::signbit(t.TokenValue), std::signbit(expected)) << text;
  }
}

TEST(Tokenizer, UnreadableFileRaisesAFileError) {
  TTokenizer t(ObjSyntax);
  EXPECT_THROW(t.LoadText("/nonexistent/model.obj"), EFileError);
}

TEST(Tokenizer, LoadTextKeepsTheFolderAndJoinsLinesWithCrLf) {
  testsupport::TempDir dir;
  // Three lines ended by a lone CR, a lone LF and nothing at all.
  testsupport::WriteText(dir.File("a.obj"), "v\rvt\nvn");
  TTokenizer t(ObjSyntax);
  t.LoadText(dir.File("a.obj"));
  // The folder is kept with its closing slash, so a file name can be appended directly.
  EXPECT_EQ(t.FileDir, dir.Path().string() + "/");
  for (int32_t expected : {ObjKeyword::V, ObjKeyword::VT, ObjKeyword::VN}) {
    t.NextToken();
    EXPECT_EQ(t.TokenType, expected);
  }
  EXPECT_EQ(t.LineNumber(), 3);
  t.NextToken();
  EXPECT_EQ(t.LineNumber(), 4);
}

}  // namespace
