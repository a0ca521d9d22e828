// Files far larger than their content, or larger than their format can
// hold, cost the command line only what it decodes of them; objects that do
// not decode are never packed. Each run has its memory capped well below
// the files' sizes, and leaves the folder exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "AllocationProbe.h"
#include "TestSupport.h"
#include "export/StreamDecoder.h"
#include "packed/OptimizedParser.h"
#include "platform/ByteStream.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::TempDir;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
constexpr bool Sanitized = __has_feature(address_sanitizer);
#else
constexpr bool Sanitized = false;
#endif

// 128 MiB: a thirtieth of the sparse files, half a full Palm database. The
// sanitizer's shadow memory cannot live under an address-space limit, so
// there its allocator refuses, and ends the process for, any larger request.
std::string MemoryCap() {
  if (Sanitized)
    return "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=0:max_allocation_size_mb=128\" ";
  return "ulimit -v 131072 && ";
}

constexpr off_t FourGiB = off_t{1} << 32;

// The bytes at the start of a file of `size` bytes; the rest is a hole that
// takes no disk space and reads as zeros.
void WriteSparse(const std::string& path, const std::vector<uint8_t>& head, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

// The start of an object with an empty name and no geometry, whose one
// textured material has a double-density bitmap of `rows` rows of 10000
// bytes (left to follow as zeros) and no low-density one.
std::vector<uint8_t> TexturedObjectHead(int rows, uint32_t bodySize) {
  ByteStream s;
  s.WriteU8(0);
  s.WriteBE32(bodySize);
  for (const int word : {1, 1, 0, 0, 0, 0, 0, 1}) s.WriteBE16(static_cast<uint16_t>(word));
  s.WriteU8(1);
  s.WriteBE32(16 + 10000u * static_cast<uint32_t>(rows));
  s.WriteBE32(0);
  s.WriteString("bm");
  for (const int field : {2500, rows / 2, 10000}) s.WriteBE16(static_cast<uint16_t>(field));
  s.WriteU8(16);
  s.WriteU8(2);
  s.WriteBE16(144);
  s.WriteBE32(0xFFFFFFFF);
  return s.Bytes();
}

// 300 MB of bitmap rows: a valid object, larger than a Palm database holds.
constexpr int BigRows = 30000;
constexpr off_t BigObjectSize = 1 + 4 + 25 + 16 + off_t{10000} * BigRows;

struct BoundedCase {
  const char* name;
  const char* arguments;
  int status;
  // On standard error for a failure, on standard output for a success.
  const char* message;
};

class BoundedInputs : public testing::TestWithParam<BoundedCase> {
protected:
  void SetUp() override {
    for (const char* name : {"s.p3d", "s.pdb", "s.q3d", "s.bin"}) WriteSparse(dir.File(name), {}, FourGiB);
    testsupport::WriteText(dir.File("junk.q3d"), "junk");
    testsupport::WriteBytes(dir.File("good.q3d"), testsupport::TriangleObject(""));
    WriteSparse(dir.File("big.q3d"), TexturedObjectHead(BigRows, static_cast<uint32_t>(BigObjectSize - 5)),
                BigObjectSize);
    for (const char* name : {"out.pdb", "out.bin"}) testsupport::WriteText(dir.File(name), "previous");
  }

  // Every entry with its size and modification time.
  std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> Folder() const {
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      entries[entry.path().filename().string()] = {entry.file_size(), entry.last_write_time()};
    return entries;
  }

  TempDir dir;
};

TEST_P(BoundedInputs, AreAnsweredWithinTheCapAndLeaveTheFolderAsItWas) {
  const BoundedCase& c = GetParam();
  const auto before = Folder();
  const auto r = testsupport::RunCommand("cd " + testsupport::Quote(dir.Path().string()) + " && " + MemoryCap() +
                                         "'" + VU3D_CLI + "' " + c.arguments);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.message), std::string::npos) << r.out << r.err;
  EXPECT_EQ(Folder(), before);
  EXPECT_EQ(testsupport::ReadText(dir.File("out.pdb")), "previous");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, BoundedInputs,
    testing::Values(
        BoundedCase{"PackedSceneLargerThanTheFullestScene", "inspect s.p3d", 1,
                    "Not a valid .p3d file: The file holds 4294967296 bytes, more than the 24977912 bytes of the "
                    "fullest scene\n"},
        BoundedCase{"PackedSceneLoadedForInfo", "info s.p3d", 1, "Unable to load P3D file: s.p3d"},
        BoundedCase{"DatabaseLargerThanItsRecords", "inspect s.pdb", 1,
                    "Malformed s.pdb: the file holds 4294967296 bytes, more than the 269479998 bytes of 65535 "
                    "records of 4096 bytes\n"},
        BoundedCase{"SparseObject", "inspect s.q3d", 1, "Malformed s.q3d: object constant is not 1\n"},
        BoundedCase{"SparseStream", "inspect s.bin", 1, "Malformed s.bin: the stream does not start with \"ZO3V\"\n"},
        BoundedCase{"LargeObjectDecodesWithoutItsRows", "inspect big.q3d", 0,
                    "double-density bitmap: 2500 x 15000, row bytes 10000, 16 bits, version 2, density 144"},
        BoundedCase{"PackOfBytesThatAreNoObject", "pack -o out.pdb junk.q3d", 1,
                    "Processus aborted: \"junk.q3d\" is not a 3D object: object name at offset 0 has no end.\n"},
        BoundedCase{"PackNamesTheFirstBadObject", "pack -o out.bin good.q3d s.q3d junk.q3d", 1,
                    "Processus aborted: \"s.q3d\" is not a 3D object: object constant is not 1.\n"},
        BoundedCase{"PackPastTheRecordsOfADatabase", "pack -o out.pdb good.q3d big.q3d", 1,
                    "Processus aborted: Data size to pack is 300000189 bytes, more than 65535 records of 4096 "
                    "bytes.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the largest file of each bounded format ----

struct SizeLimit {
  const char* name;
  const char* file;
  off_t limit;
  // The reader's reason for the file.
  std::string (*read)(const std::string& path);
  const char* atTheLimit;
};

std::string LoadPackedScene(const std::string& path) {
  auto scene = std::make_unique<T3DScene>();
  TOptimizedParser parser;
  return parser.LoadFromFile(path, *scene) ? "" : parser.FailureReason;
}

std::string DecodeDatabase(const std::string& path) {
  std::ostream discard(nullptr);
  std::string error;
  return StreamDecoder::DecodeFile(path, ".pdb", discard, error) ? "" : error;
}

class SizeLimits : public testing::TestWithParam<SizeLimit> {};

// A file of the limit's size is read for what it holds (here zeros, refused
// by its content); one byte more is refused by its size, before anything of
// its size is allocated.
TEST_P(SizeLimits, OneByteMoreIsRefusedWithTheFigures) {
  const SizeLimit& c = GetParam();
  TempDir dir;
  const std::string path = dir.File(c.file);
  WriteSparse(path, {}, c.limit);
  EXPECT_EQ(c.read(path), c.atTheLimit);
  WriteSparse(path, {}, c.limit + 1);
  LargestAllocation probe;
  const std::string reason = c.read(path);
  EXPECT_LT(probe.Bytes(), static_cast<size_t>(c.limit) / 4);
  EXPECT_NE(reason.find(std::to_string(c.limit + 1) + " bytes, more than the " + std::to_string(c.limit) + " bytes"),
            std::string::npos)
      << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SizeLimits,
    testing::Values(SizeLimit{"PackedScene", "full.p3d", 24977912, LoadPackedScene, "Invalid file format"},
                    SizeLimit{"PalmDatabase", "full.pdb", 269479998, DecodeDatabase,
                              "the database is not marked as a stream"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
