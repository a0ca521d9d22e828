/*
 * Runs the command-line program as a child process and checks its exit status, its exact output
 * and the files it leaves. Each test works in its own temporary directory, builds its input there,
 * either a small packed model or plain bytes, and reads back what the command wrote. The statuses
 * seen here are 0 for success, 1 for work that failed and 2 for a refused option value. The layout
 * of the camera path and the cutting of files are tested in detail on the classes themselves; here
 * it is the wiring, the messages and the options that count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "packed/OptimizedParser.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::Quote;
using testsupport::ReadBytes;
using testsupport::RunCli;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Three vertices and, when asked, a line through them.
void SavePathModel(const std::string& path, bool withLine) {
  // The ASSERT below leaves just this helper when saving fails; the calling test runs on and then
  // fails on its command.
  auto scene = std::make_unique<T3DScene>();
  scene->AddVertex({0, 0, 0, 0});
  scene->AddVertex({1, 2, 3, 0});
  scene->AddVertex({4, 5, 6, 0});
  scene->AddElement(withLine ? ekLine : ekFace);
  for (int32_t v : {0, 1, 2}) scene->CurrentElement->AddVertexIndex(v, 0, 0);
  TOptimizedParser parser;
  ASSERT_TRUE(parser.SaveToFile(path, *scene));
}

TEST(AuxCli, CampathWritesTheFirstLine) {
  TempDir dir;
  SavePathModel(dir.File("path.p3d"), true);
  // The command writes to the very name given, out.dat, whereas SaveLineAsPath called directly
  // turns the extension into .bin.
  auto r = RunCli("campath " + Quote(dir.File("path.p3d")) + " -o " + Quote(dir.File("out.dat")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Camera Path successfuly created.\n"), std::string::npos);
  const std::vector<uint8_t> forward = ReadBytes(dir.File("out.dat"));
  // Three points of four 8-byte doubles make 96 bytes, and the closing count adds 8.
  ASSERT_EQ(forward.size(), 104u);
  EXPECT_EQ(forward[32], 0x3F);  // x of point 1 is 1.0

  r = RunCli("campath " + Quote(dir.File("path.p3d")) + " -o " + Quote(dir.File("back.bin")) + " --reversed");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> back = ReadBytes(dir.File("back.bin"));
  ASSERT_EQ(back.size(), 104u);
  // Bytes 64 to 87 hold x, y and z of the third point written, which in reverse is the first
  // vertex. The range stops before byte 88 because the number there differs: 2 in this file, 0 in
  // the forward one.
  EXPECT_TRUE(std::equal(back.begin() + 64, back.begin() + 88, forward.begin()));
}

TEST(AuxCli, CampathWithoutLineFails) {
  TempDir dir;
  SavePathModel(dir.File("faces.p3d"), false);
  const auto r = RunCli("campath " + Quote(dir.File("faces.p3d")) + " -o " + Quote(dir.File("out.bin")));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Fail to save Camera Path. (the scene has no line)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.bin")));
}

TEST(AuxCli, SplitReportsThePartCount) {
  TempDir dir;
  // 150000 bytes are two parts of 64000 and a rest of 22000.
  WriteBytes(dir.File("model.bin"), std::vector<uint8_t>(150000, 7));
  auto r = RunCli("split " + Quote(dir.File("model.bin")));
  EXPECT_EQ(r.status, 0) << r.err;
  std::string written;
  for (const std::string part : {"01", "02", "03"}) written += "Written: " + dir.File("model_Part" + part + ".bin") + "\n";
  EXPECT_EQ(r.out, "File successfully cut in 3 parts.\n" + written);
  EXPECT_EQ(std::filesystem::file_size(dir.File("model_Part03.bin")), 22000u);

  r = RunCli("split " + Quote(dir.File("missing.bin")));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Unable to split the file. (No such file or directory)\n");
}

struct ClassCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters and digits;
  // the class name itself could not serve.
  const char* name;
  std::string className;
  int status;
};

class JavaClassOption : public testing::TestWithParam<ClassCase> {};

// The name goes before every call of the fragment: one that is not a Java
// identifier would make the file fail to compile.
TEST_P(JavaClassOption, OnlyAJavaIdentifierIsTaken) {
  const ClassCase& c = GetParam();
  TempDir dir;
  SavePathModel(dir.File("m.p3d"), false);
  const auto r = RunCli("-q convert " + Quote(dir.File("m.p3d")) + " -o " + Quote(dir.File("F.java")) + " --class " +
                        Quote(c.className));
  // A refused name must also leave no F.java behind, so the file's existence is tied to the
  // status.
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(std::filesystem::exists(dir.File("F.java")), c.status == 0);
  if (c.status == 2) {
    EXPECT_NE(r.err.find("is not a Java identifier"), std::string::npos) << r.err;
  }
}

// Underscore and dollar sign may open a name. Java itself would take the accented letter, but the
// option refuses it, as it does a dotted name.
INSTANTIATE_TEST_SUITE_P(Names, JavaClassOption,
                         testing::Values(ClassCase{"Plain", "Render3D", 0}, ClassCase{"Underscored", "_$r3", 0},
                                         ClassCase{"Quote", "a\"b", 2}, ClassCase{"DigitFirst", "3D", 2},
                                         ClassCase{"ReservedWord", "class", 2}, ClassCase{"Dotted", "a.b", 2},
                                         ClassCase{"Accented", "R\xC3\xA9nder", 2}, ClassCase{"Space", "a b", 2}),
                         [](const testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

}  // namespace
