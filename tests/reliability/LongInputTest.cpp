// Inputs far beyond any real model: lines of 100 MB, of tokens, of group
// names or of group statements, are read to their end, with the line
// numbers still right after them, in time that grows linearly with their
// length.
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

// `head`, then `unit` repeated up to `bytes` bytes in all.
std::string Filled(const std::string& head, const std::string& unit, size_t bytes) {
  std::string text = head;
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
                 [](size_t n) { return Filled("o", " name 1.5 / x 12ab -", n) + "\nf 1 2 3\n"; },
                 [](size_t) { return std::string(); }, "Face Definition Error at line: 2"},
        LongCase{"MtlLine", [](size_t) { return std::string("mtllib lib.mtl\n"); },
                 [](size_t n) { return Filled("newmtl a\nKe", " 1.5 name -x 2.5/ _", n) + "\nKd 1 0\n"; },
                 "Invalid Material Definition at line: 3 of \"lib.mtl\""},
        // One statement nesting names deeper than the tree may go.
        LongCase{"GroupNames", [](size_t n) { return Filled("g", " a", n) + "\n"; },
                 [](size_t) { return std::string(); }, "Number of Groups out of limits"},
        // Groups side by side, as many as the tree holds in the whole
        // length, selected again and again: each is found at once however
        // many there are.
        LongCase{"GroupStatements",
                 [](size_t n) {
                   std::string cycle;
                   for (size_t i = 0; i < MaxGroups * (n / 1024) / (LongLine / 1024); ++i)
                     cycle += " g n" + std::to_string(i);
                   return Filled("", cycle, n) + "\nf 1 2 3\n";
                 },
                 [](size_t) { return std::string(); }, "Face Definition Error at line: 2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
