/*
 * Checks that packing joins the raw bytes of several 3D object files behind one short header,
 * either as a plain .bin file or as the payload of a Palm database. A test starts from two object
 * files in a temporary folder and from a report that already holds one line, which shows whether a
 * command cleared it. PackOf assembles the expected bytes by hand, and the outputs are compared
 * with them byte for byte. The failure tests look at the return value, the report lines and what
 * stood at the output path before the command.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ExportTestSupport.h"
#include "export/ZO3VStreamDB.h"
#include "platform/FileSystem.h"

namespace {

using namespace exporttest;
using testing::ElementsAre;
using testsupport::TempDir;

const std::string Hyphens(60, '-');

// The 63 extra characters are the whole difference in length: ObjectA takes 137 bytes and ObjectB
// 137 + 63 = 200. The sizes and offsets expected below rest on these two numbers.
const Bytes ObjectA = testsupport::TriangleObject("");
const Bytes ObjectB = testsupport::TriangleObject(std::string(63, 'b'));

class Packing : public testing::Test {
protected:
  void SetUp() override {
    // A fixed clock keeps the date stamps in the database header the same from run to run. It is
    // process-wide state, so TearDown has to remove it again.
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    a = dir.File("a.q3d");
    b = dir.File("b.q3d");
    testsupport::WriteBytes(a, ObjectA);
    testsupport::WriteBytes(b, ObjectB);
    // A command that starts packing must drop this line; one that does nothing must leave it.
    report.Add("line of an earlier command");
  }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }

  TQVConvInfo Settings(const std::string& fileName) {
    TQVConvInfo settings;
    settings.FileName = fileName;
    settings.DBType = "strm";
    settings.DBCreator = "ZZZZ";
    return settings;
  }

  TempDir dir;
  std::string a, b;
  TQV3DStreamDB exporter;
  VectorReport report;
};

// Expected form of a pack: the signature, the number of files as a 16-bit word, then the files
// unchanged and in list order with nothing between them.
Bytes PackOf(std::initializer_list<Bytes> files) {
  Expect e;
  e.Text("ZO3V").Word(static_cast<uint16_t>(files.size()));
  for (const Bytes& f : files) e.Append(f);
  return e.bytes;
}

TEST_F(Packing, TwoObjectsIntoABinaryFile) {
  ASSERT_TRUE(exporter.PackToBin({a, b}, Settings(dir.File("pack.dat")), report));
  // The extension given in the settings is replaced, so pack.dat becomes pack.bin.
  const std::string out = dir.File("pack.bin");
  EXPECT_EQ(testsupport::ReadBytes(out), PackOf({ObjectA, ObjectB}));
  // 343 = 4 bytes of signature + 2 of count + 137 + 200.
  EXPECT_THAT(report.Lines, ElementsAre("Packing file: " + a, "Packing file: " + b,
                                        "Binary file \"" + out + "\" successfully created.", "", Hyphens,
                                        "  Database size = 343 bytes.", Hyphens));
  // The binary pack leaves no payload and no file name behind in the exporter, unlike the Palm
  // pack, whose payload stays in DataStream.
  EXPECT_EQ(exporter.DataStream.Size(), 0u);
  EXPECT_EQ(exporter.FileName, "");
}

TEST_F(Packing, TwoObjectsIntoAPalmDatabase) {
  TQVConvInfo settings = Settings(dir.File("pack"));
  settings.SetBundle = true;
  ASSERT_TRUE(exporter.PackToPDB({a, b}, settings, report));
  const std::string out = dir.File("pack.pdb");
  const Bytes file = testsupport::ReadBytes(out);
  // The Palm container adds 94 bytes to the 343 of the pack: 78 of header, 8 for one record entry
  // and 8 for the block header before the data.
  EXPECT_EQ(file.size(), 437u);
  // Skips the header, the single record entry and the four letters that open the block, which
  // leads to the block's length field.
  EXPECT_EQ(ReadLong(file, 78 + 8 + 4), 343u);
  EXPECT_THAT(report.Lines, ElementsAre("Packing file: " + a, "Packing file: " + b,
                                        "Starting Palm database generation...",
                                        "Palm database \"" + out + "\" successfully created.", "", Hyphens,
                                        "  Database size = 437 bytes.", Hyphens));
  const PalmPDBView view = ReadWithPalmPDB(out);
  ASSERT_EQ(view.status, 0) << view.error;
  EXPECT_EQ(view.Field("name"), "pack");
  EXPECT_EQ(view.Field("attributes"), "Stream,Bundle");
  EXPECT_EQ(view.payload, PackOf({ObjectA, ObjectB}));
  EXPECT_EQ(exporter.DataStream.Bytes(), view.payload);
}

TEST_F(Packing, GivenDatabaseNameTypeAndCreator) {
  // With the extension already present the output is still pack.pdb, and a given DBName takes the
  // place of the name derived from the file.
  TQVConvInfo settings = Settings(dir.File("pack.pdb"));
  settings.DBName = "Models";
  settings.DBType = "Q3Dp";
  settings.DBCreator = "VUpp";
  settings.SetBackup = true;
  ASSERT_TRUE(exporter.PackToPDB({b}, settings, report));
  const PalmPDBView view = ReadWithPalmPDB(dir.File("pack.pdb"));
  EXPECT_EQ(view.Field("name"), "Models");
  EXPECT_EQ(view.Field("type"), "Q3Dp");
  EXPECT_EQ(view.Field("creator"), "VUpp");
  EXPECT_EQ(view.Field("attributes"), "Stream,Backup");
}

TEST_F(Packing, AFileListedTwiceIsPackedTwice) {
  ASSERT_TRUE(exporter.PackToBin({a, b, a}, Settings(dir.File("pack")), report));
  EXPECT_EQ(testsupport::ReadBytes(dir.File("pack.bin")),
            PackOf({ObjectA, ObjectB, ObjectA}));
}

TEST_F(Packing, AnEmptyListDoesNothing) {
  EXPECT_FALSE(exporter.PackToBin({}, Settings(dir.File("pack")), report));
  EXPECT_FALSE(exporter.PackToPDB({}, Settings(dir.File("pack")), report));
  // The earlier line survives because an empty list returns before the report is cleared.
  EXPECT_THAT(report.Lines, ElementsAre("line of an earlier command"));
  EXPECT_THAT(FolderEntries(dir.Path()), ElementsAre("a.q3d", "b.q3d"));
}

TEST_F(Packing, AnUnreadableFileStopsThePack) {
  const std::string missing = dir.File("missing.q3d");
  // Earlier outputs stand at both target paths, so a target that was truncated or removed before
  // the inputs were read would show up at the end.
  testsupport::WriteText(dir.File("pack.pdb"), "previous");
  testsupport::WriteText(dir.File("pack.bin"), "previous");
  EXPECT_FALSE(exporter.PackToPDB({a, missing, b}, Settings(dir.File("pack")), report));
  // The file is named before it is read, so the missing one is the last in the list and b is never
  // reached.
  EXPECT_THAT(report.Lines, ElementsAre("Packing file: " + a, "Packing file: " + missing));
  EXPECT_EQ(exporter.DataStream.Size(), 0u);
  EXPECT_FALSE(exporter.ErrorMessage.empty());

  // The same exporter and report serve again. The report must restart, and unlike the Palm pack
  // the binary pack closes this failure with an error line of its own.
  EXPECT_FALSE(exporter.PackToBin({a, missing, b}, Settings(dir.File("pack")), report));
  EXPECT_THAT(report.Lines, ElementsAre("Packing file: " + a, "Packing file: " + missing,
                                        "ERROR: Fail to create binary file."));
  EXPECT_EQ(exporter.DataStream.Size(), 0u);
  EXPECT_EQ(testsupport::ReadText(dir.File("pack.pdb")), "previous");
  EXPECT_EQ(testsupport::ReadText(dir.File("pack.bin")), "previous");
}

// Each input is decoded as an object before anything is read or written;
// the first that does not decode is named with the decoder's reason.
TEST_F(Packing, AFileThatIsNoObjectStopsThePackBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  Bytes trailing = ObjectA;
  trailing.push_back(0);
  // The reasons can be traced by hand. Junk holds no zero byte to end a name. In the pack, the
  // zero high byte of the count ends the name "ZO3V"; the low byte 1 and the next three zero bytes
  // then read as a body size of 0x01000000 = 16777216.
  const Case cases[] = {
      {"junk", Bytes(137, 0xA1), "object name at offset 0 has no end"},
      {"trailing", trailing, "1 bytes follow the last object at offset 137"},
      // A pack of one object: its header reads as a name and a body size.
      {"pack", PackOf({ObjectA}), "body of 16777216 bytes runs past the end of the file"},
  };
  for (const Case& c : cases) {
    const std::string bad = dir.File(std::string(c.name) + ".q3d");
    testsupport::WriteBytes(bad, c.bytes);
    const std::string line = "Processus aborted: \"" + bad + "\" is not a 3D object: " + c.reason + ".";
    // Both outputs go through one exporter and one report, so a run must also leave nothing behind
    // that would disturb the next.
    for (const char* output : {"pack.pdb", "pack.bin"}) {
      testsupport::WriteText(dir.File(output), "previous");
      const bool pdb = std::string(output) == "pack.pdb";
      const bool packed = pdb ? exporter.PackToPDB({a, bad, b}, Settings(dir.File("pack")), report)
                              : exporter.PackToBin({a, bad, b}, Settings(dir.File("pack")), report);
      EXPECT_FALSE(packed) << c.name;
      EXPECT_THAT(report.Lines, ElementsAre("Packing file: " + a, "Packing file: " + bad, line)) << c.name;
      EXPECT_EQ(testsupport::ReadText(dir.File(output)), "previous") << c.name;
      EXPECT_EQ(exporter.DataStream.Size(), 0u) << c.name;
    }
  }
}

TEST_F(Packing, AnUnwritableOutputFails) {
  EXPECT_FALSE(exporter.PackToBin({a}, Settings(dir.File("missing/pack")), report));
  EXPECT_EQ(report.Lines.back(), "ERROR: Fail to create binary file.");
  EXPECT_FALSE(exporter.PackToPDB({a}, Settings(dir.File("missing/pack")), report));
  EXPECT_EQ(report.Lines.back(), "ERROR: Fail to create Palm database.");
}

TEST_F(Packing, AnEmptyFileName) {
  // The database name is derived from the file name, so an empty file name fails the name check
  // after the inputs were packed.
  EXPECT_FALSE(exporter.PackToPDB({a}, Settings(""), report));
  EXPECT_THAT(report.Lines, ElementsAre("Packing file: " + a, "Starting Palm database generation...",
                                        "Processus aborted: Invalid database NAME \"\" (please check string content).",
                                        "ERROR: Fail to create Palm database."));
  // The binary pack writes ".bin" in the working folder.
  const auto saved = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is switched just around the call and
  // restored before the checks.
  std::filesystem::current_path(dir.Path());
  const bool packed = exporter.PackToBin({a}, Settings(""), report);
  std::filesystem::current_path(saved);
  EXPECT_TRUE(packed);
  EXPECT_EQ(testsupport::ReadBytes(dir.File(".bin")), PackOf({ObjectA}));
}

TEST_F(Packing, MoreThan65535FilesAreRefused) {
  // One more than the 16-bit count can hold. The named file does not exist, and the report shows
  // no "Packing file" line, so the refusal comes before the first read.
  const std::vector<std::string> files(65536, dir.File("never read"));
  for (bool pdb : {true, false}) {
    const bool packed = pdb ? exporter.PackToPDB(files, Settings(dir.File("pack")), report)
                            : exporter.PackToBin(files, Settings(dir.File("pack")), report);
    EXPECT_FALSE(packed);
    EXPECT_THAT(report.Lines, ElementsAre("Processus aborted: 65536 files to pack exceed the limit of 65535."));
  }
  EXPECT_THAT(FolderEntries(dir.Path()), ElementsAre("a.q3d", "b.q3d"));
}

}  // namespace
