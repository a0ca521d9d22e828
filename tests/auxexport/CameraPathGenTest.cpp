/*
 * Checks the bytes that TCamPathGen writes for the first line element of a scene. A path is a run
 * of big-endian doubles: x, y, z and a running number for each point, then the number of points.
 * The fixture gives each test a fresh scene with three vertices and no elements; the test adds its
 * elements, saves and compares the whole file with BigEndian's rendering of the expected values.
 * The failing cases also check that no file is left in the temporary directory.
 */
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "auxexport/CameraPathGen.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;

// Shifts the 64 bits of each double out from the top byte down, so the result does not depend on
// the byte order of the machine. 1.0 is 0x3FF0000000000000 and gives 3F F0 followed by six zeros.
std::vector<uint8_t> BigEndian(std::initializer_list<double> values) {
  std::vector<uint8_t> bytes;
  for (double v : values)
    for (int shift = 56; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<uint8_t>(std::bit_cast<uint64_t>(v) >> shift));
  return bytes;
}

// AddElement makes the new element current, and the indices go to that one. They are stored
// unchecked, which the test with bad indices relies on.
void AddElement(T3DScene& scene, uint8_t kind, std::initializer_list<int32_t> vertices) {
  scene.AddElement(kind);
  for (int32_t v : vertices) scene.CurrentElement->AddVertexIndex(v, 0, 0);
}

class CameraPath : public testing::Test {
protected:
  void SetUp() override {
    scene->AddVertex({0, 0, 0, 0});
    scene->AddVertex({1, 2, 3, 0});
    scene->AddVertex({4, 5, 6, 0});
  }
  TempDir dir;
  std::unique_ptr<T3DScene> scene = std::make_unique<T3DScene>();
  TCamPathGen generator;
};

TEST_F(CameraPath, PointsNumberedThenTheirCount) {
  AddElement(*scene, ekLine, {0, 1, 2});
  ASSERT_TRUE(generator.SaveLineAsPath(dir.File("path.bin"), false, *scene));
  const std::vector<uint8_t> bytes = ReadBytes(dir.File("path.bin"));
  EXPECT_EQ(bytes.size(), 104u);
  // Thirteen doubles: three points of four values, numbered 0 to 2, then the count 3.
  EXPECT_EQ(bytes, BigEndian({0, 0, 0, 0, 1, 2, 3, 1, 4, 5, 6, 2, 3}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 32, bytes.begin() + 40),
            (std::vector<uint8_t>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CameraPath, ReversedKeepsTheNumbersInWrittenOrder) {
  AddElement(*scene, ekLine, {0, 1, 2});
  ASSERT_TRUE(generator.SaveLineAsPath(dir.File("path.bin"), true, *scene));
  // The points run from last to first, but the numbers still count up from 0, so vertex 2 gets
  // number 0.
  EXPECT_EQ(ReadBytes(dir.File("path.bin")), BigEndian({4, 5, 6, 0, 1, 2, 3, 1, 0, 0, 0, 2, 3}));
}

// The face is skipped and the line {2, 2} wins over the later {0, 1}. Its equal points are not
// merged: both are written, numbered 0 and 1, and the count is 2.
TEST_F(CameraPath, FirstLineAfterFacesAndRepeatedPoints) {
  AddElement(*scene, ekFace, {0, 1, 2});
  AddElement(*scene, ekLine, {2, 2});
  AddElement(*scene, ekLine, {0, 1});
  ASSERT_TRUE(generator.SaveLineAsPath(dir.File("path.bin"), false, *scene));
  EXPECT_EQ(ReadBytes(dir.File("path.bin")), BigEndian({4, 5, 6, 0, 4, 5, 6, 1, 2}));
}

TEST_F(CameraPath, ExtensionBecomesBin) {
  // One point is enough for a path: four values and the count 1.
  AddElement(*scene, ekLine, {1});
  ASSERT_TRUE(generator.SaveLineAsPath(dir.File("path.dat"), false, *scene));
  EXPECT_TRUE(std::filesystem::exists(dir.File("path.bin")));
  ASSERT_TRUE(generator.SaveLineAsPath(dir.File("route"), false, *scene));
  EXPECT_EQ(ReadBytes(dir.File("route.bin")), BigEndian({1, 2, 3, 0, 1}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("path.dat")));
}

TEST_F(CameraPath, FailsWithoutLineOrWhenUnwritable) {
  EXPECT_FALSE(generator.SaveLineAsPath(dir.File("empty.bin"), false, *scene));
  AddElement(*scene, ekFace, {0, 1, 2});
  EXPECT_FALSE(generator.SaveLineAsPath(dir.File("faces.bin"), false, *scene));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

  // With a line in the scene, what fails from here on is the target: first a directory holds its
  // name, then its parent directory does not exist.
  AddElement(*scene, ekLine, {0, 1});
  std::filesystem::create_directory(dir.File("taken.bin"));
  EXPECT_FALSE(generator.SaveLineAsPath(dir.File("taken.bin"), false, *scene));
  EXPECT_FALSE(generator.SaveLineAsPath(dir.File("no/such/path.bin"), false, *scene));
}

// The scene store keeps whatever index an importer gave; a path never reads
// past the vertices in use.
TEST_F(CameraPath, IndexOutsideTheVerticesFails) {
  // With three vertices in use, 3 is the first index too high, -1 lies below the range and
  // MaxVertices lies far beyond the vertices in use.
  for (int32_t bad : {3, -1, MaxVertices}) {
    // A new scene for each index is needed because the first line is the one saved: in a shared
    // scene the later indices would not be reached.
    auto scene2 = std::make_unique<T3DScene>();
    scene2->AddVertex({1, 1, 1, 0});
    scene2->AddVertex({1, 1, 1, 0});
    scene2->AddVertex({1, 1, 1, 0});
    AddElement(*scene2, ekLine, {0, bad});
    EXPECT_FALSE(generator.SaveLineAsPath(dir.File("bad.bin"), false, *scene2)) << bad;
    // Point 0 of the line is valid, so this also shows that no half-written path stays behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.bin")));
  }
}

}  // namespace
