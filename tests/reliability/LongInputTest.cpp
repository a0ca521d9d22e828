// Inputs far beyond any real model: a line of 100 MB and a group statement
// of thousands of names are read to their end, with the line numbers still
// right after them, in time that grows linearly with their length.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "import/WaveFrontParser.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::TempDir;

constexpr size_t LongLine = 100u << 20;

// The parser's own work: time in the program, not in the system, whose
// cost for fresh memory depends on what the allocator kept from before.
double UserSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

// `unit` repeated up to `bytes` bytes.
std::string Filled(const std::string& unit, size_t bytes) {
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes) text += unit;
  return text;
}

// A model whose parse fails on the line after one long line, in the OBJ
// file itself or in its library.
struct LongCase {
  const char* name;
  std::string (*obj)(size_t length);
  std::string (*library)(size_t length);
  const char* message;
};

class LongInputs : public testing::TestWithParam<LongCase> {
protected:
  // Seconds per parse, over as many parses as fill a fifth of a second,
  // so that short parses are measured as well as long ones.
  double SecondsPerParse(size_t length) {
    testsupport::WriteText(dir.File("model.obj"), GetParam().obj(length));
    testsupport::WriteText(dir.File("lib.mtl"), GetParam().library(length));
    int parses = 0;
    const double start = UserSeconds();
    double spent = 0;
    do {
      EXPECT_FALSE(parser.ParseFile(dir.File("model.obj"), *scene));
      EXPECT_EQ(parser.ErrorMessage, GetParam().message);
      parser.ReleaseText();
      ++parses;
      spent = UserSeconds() - start;
    } while (spent < 0.2);
    return spent / parses;
  }

  TempDir dir;
  std::unique_ptr<T3DScene> scene = std::make_unique<T3DScene>();
  TObjParser parser;
};

// A quarter of the length takes about a quarter of the time; a cost that grew
// with the square of the length would take sixteen times as long for the
// whole, and this allows twice the linear four.
TEST_P(LongInputs, AreReadToTheirEndInLinearTime) {
  // Both sizes in fresh memory: otherwise the allocator may keep the
  // quarter's blocks from one parse to the next but never the whole's.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  const double quarter = SecondsPerParse(LongLine / 4);
  const double whole = SecondsPerParse(LongLine);
  EXPECT_LT(whole, 8 * quarter) << "a quarter took " << quarter << " s, the whole " << whole << " s";
}

// Every kind of token the readers skip: names, numbers, single characters,
// malformed numbers and option words.
INSTANTIATE_TEST_SUITE_P(
    Readers, LongInputs,
    testing::Values(
        LongCase{"ObjLine",
                 [](size_t n) { return "o" + Filled(" name 1.5 / x 12ab -", n) + "\nf 1 2 3\n"; },
                 [](size_t) { return std::string(); }, "Face Definition Error at line: 2"},
        LongCase{"MtlLine", [](size_t) { return std::string("mtllib lib.mtl\n"); },
                 [](size_t n) { return "newmtl a\nKe" + Filled(" 1.5 name -x 2.5/ _", n) + "\nKd 1 0\n"; },
                 "Invalid Material Definition at line: 3"},
        // Past the last group the tree may hold, each name is refused at
        // once, however many follow.
        LongCase{"GroupNames", [](size_t n) { return "g" + Filled(" a", n) + "\n"; },
                 [](size_t) { return std::string(); }, "Number of Groups out of limits"}),
    [](const auto& info) { return std::string(info.param.name); });

// Within the limit, a statement of thousands of names builds as many nested
// groups, in time linear in their number.
TEST(LongGroupStatement, NestsItsNamesInLinearTime) {
  TempDir dir;
  auto scene = std::make_unique<T3DScene>();
  TObjParser parser;
  const auto secondsPerParse = [&](int names) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng";
    for (int i = 0; i < names; ++i) text += " g" + std::to_string(i);
    testsupport::WriteText(dir.File("deep.obj"), text + "\nf 1 2 3\n");
    int parses = 0;
    const double start = UserSeconds();
    double spent = 0;
    do {
      EXPECT_TRUE(parser.ParseFile(dir.File("deep.obj"), *scene)) << parser.ErrorMessage;
      EXPECT_EQ(scene->MainGroup.GroupCount, names);
      ++parses;
      spent = UserSeconds() - start;
    } while (spent < 0.2);
    return spent / parses;
  };
  const double quarter = secondsPerParse(MaxGroups / 4);
  const double whole = secondsPerParse(MaxGroups);
  EXPECT_LT(whole, 8 * quarter) << "a quarter took " << quarter << " s, the whole " << whole << " s";
}

}  // namespace
