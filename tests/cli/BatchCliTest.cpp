// convert with several inputs: one output each in one folder, converted on
// several threads, a failure named while the others are still written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"

namespace {

using testing::HasSubstr;
using testsupport::Quote;
using testsupport::RunCli;
using testsupport::TempDir;

// Runs convert on several small OBJ files in a temporary folder and checks the exit status, the
// report text and the files left in the output folder. The fixture writes good models and one
// broken one before each test, so a test only composes arguments, runs the program and compares.
// The statuses expected are 0 when all inputs convert, 1 when one fails and 2 when the call itself
// is refused.
const std::string Triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

class BatchCli : public testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.File("out"));
    for (const char* name : {"a.obj", "c.obj", "d.obj"}) testsupport::WriteText(dir.File(name), Triangle);
    testsupport::WriteText(dir.File("b.obj"), "v 0 0 0\nf 1 2 3 x\n");
  }
  std::string File(const std::string& name) const { return Quote(dir.File(name)); }
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("out")))
      names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before a test
    // compares them in sequence.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
};

TEST_F(BatchCli, ABrokenInputIsNamedAndTheOthersAreWritten) {
  const auto r = RunCli("convert " + File("a.obj") + " " + File("b.obj") + " " + File("c.obj") + " --out-dir " +
                        File("out") + " -j 3");
  EXPECT_EQ(r.status, 1);
  // The matcher asks for exactly these names, so an output for the broken b.obj, or for d.obj,
  // which was not passed, fails here.
  EXPECT_THAT(Written(), testing::ElementsAre("a.pdb", "c.pdb"));
  EXPECT_THAT(r.err, HasSubstr(dir.File("b.obj") + ": Face Definition Error at line: 2\n"));
  EXPECT_THAT(r.err, testing::EndsWith("2 of 3 files converted into " + dir.File("out") + "; failed: " +
                                       dir.File("b.obj") + "\n"));
  EXPECT_THAT(r.err, testing::Not(HasSubstr("a.obj")));
  // Each output is the one a convert of its input alone writes.
  ASSERT_EQ(RunCli("convert " + File("a.obj") + " -o " + File("alone.pdb")).status, 0);
  // The two outputs have different names and are compared only from byte 78 on. substr throws when
  // a file is shorter than that, so a truncated output fails too.
  EXPECT_EQ(testsupport::ReadText(dir.File("out/a.pdb")).substr(78),
            testsupport::ReadText(dir.File("alone.pdb")).substr(78));
}

// The report lines of one input come whole, whatever the threads do.
TEST_F(BatchCli, EachInputsLinesComeTogether) {
  std::string inputs;
  for (int i = 0; i < 12; ++i) {
    // Appended: GCC 12 warns of an overlap in "m" + std::to_string(i).
    std::string name = "m";
    name += std::to_string(i);
    name += ".obj";
    testsupport::WriteText(dir.File(name), Triangle);
    // Each path brings its own trailing space, which is why the next option is appended below
    // without one.
    inputs += File(name) + " ";
  }
  const auto r = RunCli("convert " + inputs + "--out-dir " + File("out") + " --format q3d -j 4");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Written().size(), 12u);
  std::istringstream lines(r.out);
  std::string line, current;
  int finished = 0;
  while (std::getline(lines, line)) {
    if (line.starts_with("Parsing file \"")) {
      // current holds the input being reported, from its parsing line to its success line; a
      // second parsing line in between means two reports are mixed.
      EXPECT_EQ(current, "") << "two inputs at once: " << line;
      // Keeps the name between the last slash and the 8 closing characters .obj"... of the line:
      // m10.obj"... has 11 characters, which leaves m10.
      current = line.substr(line.rfind('/') + 1, line.size() - line.rfind('/') - 9);
    } else if (line.starts_with("Binary file \"")) {
      EXPECT_THAT(line, HasSubstr("/" + current + ".q3d\""));
    } else if (line == "Q3D file successfully created (.q3d).") {
      current.clear();
      ++finished;
    }
  }
  EXPECT_EQ(finished, 12);
  EXPECT_THAT(r.out, testing::EndsWith("12 of 12 files converted into " + dir.File("out") + "\n"));
}

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

struct RefusedCase {
  std::string args;
  std::string message;
};

// Refused before anything is written.
TEST_F(BatchCli, RefusalsWriteNothing) {
  // The same file name in another folder: both inputs would become out/a.pdb.
  std::filesystem::create_directory(dir.File("other"));
  testsupport::WriteText(dir.File("other/a.obj"), Triangle);
  const std::string out = " --out-dir " + File("out");
  const RefusedCase cases[] = {
      {File("a.obj") + " " + File("other/a.obj") + out,
       Quoted(dir.File("a.obj")) + " and " + Quoted(dir.File("other/a.obj")) + " would both be written as " +
           Quoted(dir.File("out/a.pdb")) + ": nothing written\n"},
      {File("a.obj") + " " + File("c.obj") + " -o " + File("out/x.pdb"), "several inputs need --out-dir DIR\n"},
      {File("a.obj") + " " + File("c.obj") + out + " --name N",
       "--name and --db-name name one output: give one input\n"},
      {File("a.obj") + " " + File("c.obj") + out + " --db-name N",
       "--name and --db-name name one output: give one input\n"},
      {File("a.obj") + out + " -o " + File("out/x.pdb"), "-o and --out-dir exclude each other\n"},
      {File("a.obj"), "-o OUT or --out-dir DIR is required\n"},
      {File("a.obj") + " --out-dir " + File("none"),
       "No folder " + Quoted(dir.File("none")) + " to write into: nothing written\n"},
  };
  for (const RefusedCase& c : cases) {
    const auto r = RunCli("convert " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, c.message) << c.args;
    // Looked at after every case, so the message points to the first arguments that left a file
    // behind.
    EXPECT_TRUE(Written().empty()) << c.args;
  }
}

}  // namespace
