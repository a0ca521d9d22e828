/*
 * Checks that FileSplitter cuts a file into numbered parts of at most 64000 bytes beside the
 * source. The main test splits files of chosen sizes, finds each part through PartName, joins them
 * and compares the result with the source. Other tests pin the naming rule, the step to
 * three-digit numbers and the behaviour on failure. SplitFile reports through its return value,
 * the part count and an optional reason text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "auxexport/FileSplitter.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// The term i / 251 keeps the parts distinguishable. 64000 is a multiple of 256, so i * 7 alone
// would start each part with the same bytes and a swap would go unnoticed. With it, byte 0 is 0
// and byte 64000 is 254.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

struct SplitCase {
  size_t size;
  // Expected part sizes in order; their number is the expected count.
  std::vector<size_t> parts;
};

class FileSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(FileSplit, PartsOf64000BytesJoinToTheSource) {
  const SplitCase& c = GetParam();
  TempDir dir;
  const std::vector<uint8_t> source = Pattern(c.size);
  WriteBytes(dir.File("model.bin"), source);
  // A start value that no split gives, so that the count 0 for an empty file has to come from
  // SplitFile.
  int32_t count = -1;
  ASSERT_TRUE(FileSplitter::SplitFile(dir.File("model.bin"), count));
  EXPECT_EQ(count, static_cast<int32_t>(c.parts.size()));
  std::vector<uint8_t> joined;
  for (size_t k = 0; k < c.parts.size(); ++k) {
    // Parts are numbered from 1, while k counts from 0.
    const std::string name = FileSplitter::PartName(dir.File("model.bin"), static_cast<int32_t>(k + 1));
    const std::vector<uint8_t> part = ReadBytes(name);
    EXPECT_EQ(part.size(), c.parts[k]) << "part " << k + 1;
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_EQ(joined, source);
  // The source plus the expected parts and nothing else: a file of exactly 64000 bytes must not
  // bring an empty second part.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1 + static_cast<long>(c.parts.size()));
}

// The sizes lie on and around the part limit. An empty file is a success with no parts.
INSTANTIATE_TEST_SUITE_P(Sizes, FileSplit,
                         testing::Values(SplitCase{150000, {64000, 64000, 22000}}, SplitCase{64000, {64000}},
                                         SplitCase{64001, {64000, 1}}, SplitCase{1, {1}}, SplitCase{0, {}}));

// Numbers are padded to two digits and simply grow beyond 99. The extension becomes .bin whatever
// it was, and a dot in a directory name, as in /d.x/data, is not taken for the start of one.
TEST(FileSplitter, PartNames) {
  EXPECT_EQ(FileSplitter::PartName("/d/model.bin", 1), "/d/model_Part01.bin");
  EXPECT_EQ(FileSplitter::PartName("/d/model.bin", 9), "/d/model_Part09.bin");
  EXPECT_EQ(FileSplitter::PartName("/d/model.bin", 10), "/d/model_Part10.bin");
  EXPECT_EQ(FileSplitter::PartName("/d/model.bin", 100), "/d/model_Part100.bin");
  EXPECT_EQ(FileSplitter::PartName("/d.x/data", 1), "/d.x/data_Part01.bin");
  EXPECT_EQ(FileSplitter::PartName("obj.q3d", 2), "obj_Part02.bin");
}

TEST(FileSplitter, HundredParts) {
  TempDir dir;
  WriteBytes(dir.File("big.q3d"), Pattern(99 * 64000 + 5));
  int32_t count = 0;
  ASSERT_TRUE(FileSplitter::SplitFile(dir.File("big.q3d"), count));
  EXPECT_EQ(count, 100);
  // Part 10 keeps its full 64000 bytes, so part 100, with the 5 left over, did not land on its
  // name.
  EXPECT_EQ(std::filesystem::file_size(dir.File("big_Part10.bin")), 64000u);
  EXPECT_EQ(std::filesystem::file_size(dir.File("big_Part100.bin")), 5u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("big_Part101.bin")));
}

TEST(FileSplitter, SourceWithoutExtension) {
  TempDir dir;
  WriteBytes(dir.File("data"), Pattern(10));
  int32_t count = 0;
  ASSERT_TRUE(FileSplitter::SplitFile(dir.File("data"), count));
  EXPECT_EQ(ReadBytes(dir.File("data_Part01.bin")), Pattern(10));
}

TEST(FileSplitter, AFailureWritesNoPart) {
  TempDir dir;
  // Starts at 7 to show that a failure sets the count back to 0.
  int32_t count = 7;
  std::string why;
  EXPECT_FALSE(FileSplitter::SplitFile(dir.File("missing.bin"), count, &why));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(why, "No such file or directory");
  EXPECT_FALSE(FileSplitter::SplitFile(dir.Path().string(), count, &why));
  EXPECT_EQ(why, dir.Path().string() + " is not a regular file");

  // 130000 bytes need three parts, and the directory blocks the name of the second. The split must
  // then leave neither the first nor the third.
  WriteBytes(dir.File("m.bin"), Pattern(130000));
  std::filesystem::create_directory(dir.File("m_Part02.bin"));
  EXPECT_FALSE(FileSplitter::SplitFile(dir.File("m.bin"), count, &why));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(why, "Is a directory");
  EXPECT_FALSE(std::filesystem::exists(dir.File("m_Part01.bin")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("m_Part03.bin")));
  // Just the source and the blocking directory remain, which rules out leftover temporary files
  // too.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

}  // namespace
