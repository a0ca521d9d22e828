/*
 * Reads models through IsolatedReader, which runs the reader program as a child process, and
 * checks that this makes no difference except when the child fails. A good model and an ordinary
 * reader error must match what AssimpReader gives in this process. A crash, hang, malformed
 * answer, exhausted memory or missing program must each become an error text instead of harming
 * the caller. The --fault argument makes the child fail on demand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssimpModels.h"
#include "TestSupport.h"
#include "import/IsolatedReader.h"
#include "import/MeshPipe.h"

namespace {

using testsupport::TempDir;

struct TIsolatedRead {
  bool ok = false;
  TMeshRead read;
  std::string error;
};

// Gathers the outcome of one read, so that a test can check the flag, the model and the error
// together.
TIsolatedRead ReadIsolated(const IsolatedReader::TReader& reader, const std::string& path,
                           const TImportOptions& options = {}) {
  TIsolatedRead result;
  result.ok = reader.Read(path, options, result.read, result.error);
  return result;
}

// What the child hands over is what the same read gives in this process.
TEST(IsolatedReader, GivesTheModelOfTheReadInProcess) {
  TempDir dir;
  const std::string path = assimpmodels::WriteGlb(dir);
  TImportOptions options;
  // The child has to be given these settings too; a read with other ones could give different
  // bytes below.
  options.ReverseV = false;
  options.VertexOrder = 1;
  TMeshRead here;
  std::string error;
  ASSERT_TRUE(AssimpReader::ReadFile(path, options, here, error)) << error;
  const TIsolatedRead there = ReadIsolated(IsolatedReader::TReader(VU3D_CLI), path, options);
  ASSERT_TRUE(there.ok) << there.error;
  // Comparing the encoded bytes covers everything the message carries, warnings included, without
  // a comparison for each type.
  EXPECT_EQ(MeshPipe::EncodeMesh(there.read), MeshPipe::EncodeMesh(here));
}

TEST(IsolatedReader, ReaderErrorsPassThroughUnchanged) {
  TempDir dir;
  const std::string path = assimpmodels::WriteGltf(dir, false);
  TMeshRead here;
  std::string error;
  // The read in this process must fail first: its error is the text expected from the child.
  ASSERT_FALSE(AssimpReader::ReadFile(path, {}, here, error));
  const TIsolatedRead there = ReadIsolated(IsolatedReader::TReader(VU3D_CLI), path);
  EXPECT_FALSE(there.ok);
  EXPECT_EQ(there.error, error);
}

struct TFaultCase {
  const char* fault;
  const char* reason;
  // Only the hang waits for the limit; the others keep the default one, so
  // that a slow start (a loaded machine, a sanitizer build) is no hang.
  int64_t timeLimitMs = IsolatedReader::TLimits().TimeLimitMs;
};

// The reader mode misbehaves on purpose; each way ends in one line naming
// the file, and the next read works again.
TEST(IsolatedReader, CrashHangOrGarbageBecomesOneClearError) {
  // Signal 11 is a segmentation fault. The last reason stops at the bracket because the decoder's
  // own explanation follows it.
  const TFaultCase cases[] = {
      {"crash", "the reader stopped (signal 11)"},
      {"hang", "the reader took longer than 300 ms", 300},
      {"garbage", "the reader's answer is malformed ("},
  };
  TempDir dir;
  const std::string path = assimpmodels::WriteGlb(dir);
  for (const TFaultCase& c : cases) {
    SCOPED_TRACE(c.fault);
    IsolatedReader::TReader reader(VU3D_CLI);
    reader.Limits.TimeLimitMs = c.timeLimitMs;
    reader.ExtraArguments = {"--fault", c.fault};
    const TIsolatedRead result = ReadIsolated(reader, path);
    EXPECT_FALSE(result.ok);
    // rfind from position 0 can match only at the start, so this tests the beginning of the error
    // and leaves its end open.
    EXPECT_EQ(result.error.rfind("cannot read " + path + ": " + c.reason, 0), 0u) << result.error;
    // A failed read must leave no partial mesh behind.
    EXPECT_EQ(result.read.Mesh.ElementCount(), 0);
  }
  EXPECT_TRUE(ReadIsolated(IsolatedReader::TReader(VU3D_CLI), path).ok);
}

TEST(IsolatedReader, RunawayAllocationStopsAtTheLimit) {
  // Sanitizers reserve huge ranges of address space for themselves, so a program built with them
  // cannot run under such a limit.
  if (!IsolatedReader::LimitsAddressSpace()) GTEST_SKIP() << "no address-space limit under the sanitizers";
  TempDir dir;
  const std::string path = assimpmodels::WriteGlb(dir);
  IsolatedReader::TReader reader(VU3D_CLI);
  reader.Limits.MemoryLimitMb = 256;
  reader.ExtraArguments = {"--fault", "allocate"};
  const TIsolatedRead result = ReadIsolated(reader, path);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "cannot read " + path + ": the reader ran out of memory (limit 256 MB)");
}

TEST(IsolatedReader, MissingReaderProgramIsNamed) {
  TempDir dir;
  // Lies in the test's own folder, where nothing has created such a file.
  const std::string program = dir.File("no-such-vu3d");
  const TIsolatedRead result = ReadIsolated(IsolatedReader::TReader(program), assimpmodels::WriteGlb(dir));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("the reader program " + program + " cannot start"), std::string::npos)
      << result.error;
}

}  // namespace
