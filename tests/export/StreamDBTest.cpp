/*
 * Checks how TQV3DStreamDB turns the bytes in its DataStream into a Palm database file. The first
 * tests cover the static helpers for big-endian fields, name rules and dates; the rest fill the
 * stream, set type and creator, and call BuildPalmDB. The payload is cut into records of up to
 * 4096 bytes, each behind an 8-byte block header, and the result is checked both against
 * hand-computed offsets and through PalmPDB as an independent reader. Refusals come before any
 * event and leave the target alone, while a failed write still raises the ending event.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "ExportTestSupport.h"
#include "export/ZO3VStreamDB.h"
#include "platform/FileSystem.h"

namespace {

using namespace exporttest;
using testing::ElementsAre;
using testsupport::TempDir;

// Palm dates count seconds from 1904 and Unix dates from 1970; 2082844800 is the distance between
// the two. The sum, 3782844800, still fits in 32 bits.
constexpr uint32_t FixedDate = 1700000000u + 2082844800u;

// Shared ground for the database tests: a temporary folder for outputs, one exporter and the
// report it writes to. The date is fixed because the header stamps it three times.
class PalmDatabase : public testing::Test {
protected:
  void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }

  // A payload of `size` bytes counting up from 0.
  void Fill(size_t size) {
    db.DataStream.Clear();
    // Byte i holds i * 7 modulo 256, so the values run 0, 7, 14 and wrap to 3 at i = 37, where the
    // product is 259.
    for (size_t i = 0; i < size; ++i) db.DataStream.WriteU8(static_cast<uint8_t>(i * 7));
  }
  // Type and creator are left to the caller and must be set first, since a build without valid
  // ones is refused.
  bool Build(const std::string& name = "model.pdb") {
    db.FileName = dir.File(name);
    db.Report = &report;
    return db.BuildPalmDB();
  }

  TempDir dir;
  TQV3DStreamDB db;
  VectorReport report;
};

// Covers values wider than their field, which keep the low bits, and strings at the edge of their
// width. The padded width is a minimum: "abc" is filled up to 6 bytes with zeros but is never cut,
// even at width 0. The double -2.5 is -1.25 * 2, which gives sign and exponent 0xC00 and a
// fraction starting with 4.
TEST(FieldWriters, WriteBigEndianFields) {
  struct {
    const char* name;
    void (*write)(ByteStream&);
    Bytes expected;
  } cases[] = {
      {"signature", [](ByteStream& s) { TQV3DStreamDB::WriteSignature(s, "ZO3V"); }, {'Z', 'O', '3', 'V'}},
      {"byte", [](ByteStream& s) { TQV3DStreamDB::WriteByte(s, 0xAB); }, {0xAB}},
      {"word", [](ByteStream& s) { TQV3DStreamDB::WriteWord(s, 0x1234); }, {0x12, 0x34}},
      {"word low bits", [](ByteStream& s) { TQV3DStreamDB::WriteWord(s, 0x12345); }, {0x23, 0x45}},
      {"word minus one", [](ByteStream& s) { TQV3DStreamDB::WriteWord(s, -1); }, {0xFF, 0xFF}},
      {"long", [](ByteStream& s) { TQV3DStreamDB::WriteLong(s, 0x01020304); }, {1, 2, 3, 4}},
      {"double", [](ByteStream& s) { TQV3DStreamDB::WriteDouble(s, -2.5); }, {0xC0, 0x04, 0, 0, 0, 0, 0, 0}},
      {"c string", [](ByteStream& s) { TQV3DStreamDB::WriteCString(s, "ab"); }, {'a', 'b', 0}},
      {"empty c string", [](ByteStream& s) { TQV3DStreamDB::WriteCString(s, ""); }, {0}},
      {"padded", [](ByteStream& s) { TQV3DStreamDB::WritePaddedString(s, "abc", 6); }, {'a', 'b', 'c', 0, 0, 0}},
      {"padded one", [](ByteStream& s) { TQV3DStreamDB::WritePaddedString(s, "abc", 4); }, {'a', 'b', 'c', 0}},
      {"no room", [](ByteStream& s) { TQV3DStreamDB::WritePaddedString(s, "abc", 3); }, {'a', 'b', 'c'}},
      {"width 0", [](ByteStream& s) { TQV3DStreamDB::WritePaddedString(s, "abc", 0); }, {'a', 'b', 'c'}},
  };
  for (const auto& c : cases) {
    ByteStream stream;
    c.write(stream);
    EXPECT_EQ(stream.Bytes(), c.expected) << c.name;
  }
}

TEST(FieldWriters, WriteAtTheCurrentPosition) {
  ByteStream stream;
  TQV3DStreamDB::WriteLong(stream, 0);
  TQV3DStreamDB::WriteByte(stream, 9);
  // Going back overwrites bytes 1 and 2 in place; the stream keeps its 5 bytes and the last one
  // stays 9.
  stream.Seek(1);
  TQV3DStreamDB::WriteWord(stream, 0xBEEF);
  EXPECT_EQ(stream.Bytes(), (Bytes{0, 0xBE, 0xEF, 0, 9}));
}

// A name has 1 to 29 printable ASCII characters, with space and ~ as the outermost ones allowed
// and 0x7F refused. A type or creator has exactly four.
TEST(DatabaseRules, NamesTypesAndCreators) {
  const std::string accented = "caf\xC3\xA9";
  EXPECT_TRUE(TQV3DStreamDB::IsValidDBName("a"));
  EXPECT_TRUE(TQV3DStreamDB::IsValidDBName(std::string(29, 'n')));
  EXPECT_FALSE(TQV3DStreamDB::IsValidDBName(std::string(30, 'n')));
  EXPECT_FALSE(TQV3DStreamDB::IsValidDBName(""));
  EXPECT_FALSE(TQV3DStreamDB::IsValidDBName(accented));
  EXPECT_FALSE(TQV3DStreamDB::IsValidDBName("a\x7F"));
  EXPECT_TRUE(TQV3DStreamDB::IsValidDBName("~ !"));
  EXPECT_TRUE(TQV3DStreamDB::CheckTypeCreator("ZZZZ"));
  EXPECT_TRUE(TQV3DStreamDB::CheckTypeCreator("strm"));
  EXPECT_FALSE(TQV3DStreamDB::CheckTypeCreator("str"));
  EXPECT_FALSE(TQV3DStreamDB::CheckTypeCreator("strmm"));
  EXPECT_FALSE(TQV3DStreamDB::CheckTypeCreator("st\xE9m"));
  // The explicit length keeps the zero byte inside the string. Without it the text would end after
  // "st" and fail for its length instead.
  EXPECT_FALSE(TQV3DStreamDB::CheckTypeCreator(std::string("st\0m", 4)));
}

TEST(DatabaseRules, DateStampFollowsSourceDateEpoch) {
  setenv("SOURCE_DATE_EPOCH", "0", 1);
  EXPECT_EQ(TQV3DStreamDB::PalmDateNow(), 2082844800u);
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  EXPECT_EQ(TQV3DStreamDB::PalmDateNow(), FixedDate);
  // Past 2040 the stamp keeps its low 32 bits.
  setenv("SOURCE_DATE_EPOCH", "2300000000", 1);
  // The sum is 4382844800, which is 2^32 + 87877504, so the stamp comes out as 87877504.
  EXPECT_EQ(TQV3DStreamDB::PalmDateNow(), static_cast<uint32_t>(2300000000ull + 2082844800ull));
  // A value that is not a number from start to end counts as absent, and the stamp falls back to
  // the clock.
  for (const char* unusable : {"soon", "12abc", ""}) {
    setenv("SOURCE_DATE_EPOCH", unusable, 1);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The fallback stamps local time, so the zone offset is added here; dates from the variable
    // carry no such offset.
    const int64_t wallClock = now + local.tm_gmtoff + 2082844800;
    // The clock is read twice, once here and once in the call, so a few seconds of difference are
    // accepted.
    EXPECT_NEAR(static_cast<double>(TQV3DStreamDB::PalmDateNow()), static_cast<double>(wallClock), 5) << unusable;
  }
  unsetenv("SOURCE_DATE_EPOCH");
}

TEST(DatabaseRules, FileSizeOfMissingFileIsZero) {
  TempDir dir;
  testsupport::WriteText(dir.File("f"), "12345");
  EXPECT_EQ(TQV3DStreamDB::GetFileSize(dir.File("f")), 5);
  EXPECT_EQ(TQV3DStreamDB::GetFileSize(dir.File("missing")), 0);
}

// Expected geometry for a payload of a given size: the whole file's length, and for each record
// where its block starts and how many payload bytes it carries.
struct LayoutCase {
  size_t size;
  size_t fileSize;
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> lengths;
};

// Takes the parameter through WithParamInterface because PalmDatabase already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class DatabaseLayout : public PalmDatabase, public testing::WithParamInterface<LayoutCase> {};

TEST_P(DatabaseLayout, EveryByte) {
  const LayoutCase& c = GetParam();
  Fill(c.size);
  db.DBType = "strm";
  db.DBCreator = "ZZZZ";
  ASSERT_TRUE(Build("cube.pdb"));
  const Bytes file = testsupport::ReadBytes(db.FileName);
  ASSERT_EQ(file.size(), c.fileSize);

  Expect header;
  // The name field is 32 bytes, so 4 letters are followed by 28 zeros. After it come attributes,
  // version and three equal dates.
  header.Text("cube").Append(Bytes(28, 0)).Word(0x0080).Word(1).Long(FixedDate).Long(FixedDate).Long(FixedDate);
  header.Long(1).Long(0).Long(0).Text("strm").Text("ZZZZ").Long(0).Long(0).Word(c.offsets.size());
  // Record entries are 8 bytes long, and their ids count from 1, not from 0.
  for (size_t i = 0; i < c.offsets.size(); ++i) header.Long(c.offsets[i]).Byte(0).Byte(0).Word(i + 1);
  ASSERT_EQ(Bytes(file.begin(), file.begin() + header.bytes.size()), header.bytes);

  // The build leaves the payload in DataStream, so it can serve as the reference for what the file
  // holds.
  const Bytes& payload = db.DataStream.Bytes();
  size_t taken = 0;
  for (size_t i = 0; i < c.offsets.size(); ++i) {
    const size_t at = c.offsets[i];
    EXPECT_EQ(std::string(file.begin() + at, file.begin() + at + 4), "DBLK");
    EXPECT_EQ(ReadLong(file, at + 4), c.lengths[i]);
    EXPECT_TRUE(std::equal(payload.begin() + taken, payload.begin() + taken + c.lengths[i], file.begin() + at + 8));
    taken += c.lengths[i];
  }
  // The blocks together must account for the whole payload, so a record missing at the end cannot
  // go unnoticed.
  EXPECT_EQ(taken, c.size);
}

// Repeats the check with a reader that shares no layout arithmetic with this test. It reports
// dates in Unix time, so the 1904 offset must have been applied correctly for them to match.
TEST_P(DatabaseLayout, ReadsBackWithPalmPDB) {
  const LayoutCase& c = GetParam();
  Fill(c.size);
  db.DBType = "strm";
  db.DBCreator = "ZZZZ";
  ASSERT_TRUE(Build("cube.pdb"));
  const PalmPDBView view = ReadWithPalmPDB(db.FileName);
  ASSERT_EQ(view.status, 0) << view.error;
  EXPECT_EQ(view.Field("name"), "cube");
  EXPECT_EQ(view.Field("type"), "strm");
  EXPECT_EQ(view.Field("creator"), "ZZZZ");
  EXPECT_EQ(view.Field("attributes"), "Stream");
  EXPECT_EQ(view.Field("version"), "1");
  EXPECT_EQ(view.Field("modnum"), "1");
  EXPECT_EQ(view.Field("ctime"), "1700000000");
  EXPECT_EQ(view.Field("mtime"), "1700000000");
  EXPECT_EQ(view.Field("records"), std::to_string(c.offsets.size()));
  EXPECT_EQ(view.payload, db.DataStream.Bytes());
}

// A block starts after 78 bytes of header and 8 per record. For 4097 bytes there are two records:
// the first at 78 + 16 = 94, the second at 94 + 8 + 4096 = 4198, and the file ends at 4198 + 8 + 1
// = 4207. An exact multiple of 4096 adds no empty record.
INSTANTIATE_TEST_SUITE_P(Sizes, DatabaseLayout,
                         testing::Values(LayoutCase{1, 95, {86}, {1}},                              //
                                         LayoutCase{4096, 4190, {86}, {4096}},                      //
                                         LayoutCase{4097, 4207, {94, 4198}, {4096, 1}},             //
                                         LayoutCase{3 * 4096, 12414, {102, 4206, 8310}, {4096, 4096, 4096}}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                           return "S" + std::to_string(info.param.size);
                         });

// The stream bit 0x0080 is present in all four cases; backup adds 0x0008 and bundle 0x0800,
// independently of each other.
TEST_F(PalmDatabase, AttributeBits) {
  struct {
    bool backup, bundle;
    uint16_t attributes;
    const char* palmPDB;
  } cases[] = {{false, false, 0x0080, "Stream"},
               {true, false, 0x0088, "Stream,Backup"},
               {false, true, 0x0880, "Stream,Bundle"},
               {true, true, 0x0888, "Stream,Backup,Bundle"}};
  for (const auto& c : cases) {
    Fill(10);
    db.DBType = "data";
    db.DBCreator = "zzzz";
    db.SetBackup = c.backup;
    db.SetBundle = c.bundle;
    ASSERT_TRUE(Build());
    // The attribute word follows directly on the 32-byte name.
    EXPECT_EQ(ReadWord(testsupport::ReadBytes(db.FileName), 32), c.attributes);
    const PalmPDBView view = ReadWithPalmPDB(db.FileName);
    EXPECT_EQ(view.Field("attributes"), c.palmPDB) << view.error;
    EXPECT_EQ(view.Field("creator"), "zzzz");
  }
}

TEST_F(PalmDatabase, EventsFollowTheRecords) {
  std::vector<std::string> events;
  db.OnRecordCount = [&](TQV3DStreamDB&, int32_t n) { events.push_back("count " + std::to_string(n)); };
  db.OnProgressDB = [&](TQV3DStreamDB&) { events.push_back("progress"); };
  db.OnEndingDB = [&](TQV3DStreamDB&) { events.push_back("end"); };
  // 8197 bytes make two full records and one of 5 bytes, hence a count of 3 and three progress
  // events.
  Fill(2 * 4096 + 5);
  db.DBType = "strm";
  db.DBCreator = "ZZZZ";
  ASSERT_TRUE(Build());
  EXPECT_THAT(events, ElementsAre("count 3", "progress", "progress", "progress", "end"));
  // A successful build adds nothing after its starting line; the message about the created file is
  // left to the caller.
  EXPECT_THAT(report.Lines, ElementsAre("Starting Palm database generation..."));
}

TEST_F(PalmDatabase, NameIsDerivedFromTheFileName) {
  Fill(3);
  db.DBType = "strm";
  db.DBCreator = "ZZZZ";
  // Just the last extension is removed, so the inner dot stays part of the name.
  ASSERT_TRUE(Build("a.b.pdb"));
  EXPECT_EQ(ReadWithPalmPDB(db.FileName).Field("name"), "a.b");
  db.DBName = "Given name";
  ASSERT_TRUE(Build("a.b.pdb"));
  EXPECT_EQ(ReadWithPalmPDB(db.FileName).Field("name"), "Given name");
}

// Inputs for one refused build and the single report line it must cause. An empty dbName means
// that the name is derived from fileName.
struct RefusalCase {
  const char* name;
  std::string dbName, fileName, type, creator;
  std::string line;
};

class DatabaseRefusals : public PalmDatabase, public testing::WithParamInterface<RefusalCase> {};

// A refused database raises no event and leaves the output as it was.
TEST_P(DatabaseRefusals, ReportOneLineAndTouchNothing) {
  const RefusalCase& c = GetParam();
  Fill(100);
  db.DBName = c.dbName;
  db.DBType = c.type;
  db.DBCreator = c.creator;
  int events = 0;
  db.OnRecordCount = [&](TQV3DStreamDB&, int32_t) { ++events; };
  db.OnEndingDB = [&](TQV3DStreamDB&) { ++events; };
  // An existing file at the target shows that the checks run before the output is opened or
  // replaced.
  testsupport::WriteText(dir.File(c.fileName), "previous");
  EXPECT_FALSE(Build(c.fileName));
  EXPECT_THAT(report.Lines, ElementsAre("Starting Palm database generation...", c.line));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(testsupport::ReadText(dir.File(c.fileName)), "previous");
}

// Removing the extension from ".pdb" leaves an empty name. In NameBeforeType the name, type and
// creator are all invalid, and the one line about the name shows that it is checked first and ends
// the checks.
INSTANTIATE_TEST_SUITE_P(
    Rules, DatabaseRefusals,
    testing::Values(
        RefusalCase{"LongName", std::string(30, 'n'), "m.pdb", "strm", "ZZZZ",
                    "Processus aborted: Invalid database NAME \"" + std::string(30, 'n') +
                        "\" (please check string content)."},
        RefusalCase{"EmptyName", "", ".pdb", "strm", "ZZZZ",
                    "Processus aborted: Invalid database NAME \"\" (please check string content)."},
        RefusalCase{"AccentedName", "", "caf\xC3\xA9.pdb", "strm", "ZZZZ",
                    "Processus aborted: Invalid database NAME \"caf\xC3\xA9\" (please check string content)."},
        RefusalCase{"ShortType", "", "m.pdb", "str", "ZZZZ",
                    "Processus aborted: Invalid database TYPE \"str\"(please check string content)."},
        RefusalCase{"AccentedType", "", "m.pdb", "st\xE9m", "ZZZZ",
                    "Processus aborted: Invalid database TYPE \"st\xE9m\"(please check string content)."},
        RefusalCase{"LongCreator", "", "m.pdb", "strm", "ZZZZZ",
                    "Processus aborted: Invalid database CREATOR \"ZZZZZ\"(please check string content)."},
        RefusalCase{"NameBeforeType", "", ".pdb", "x", "y",
                    "Processus aborted: Invalid database NAME \"\" (please check string content)."}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The longest accepted name still leaves three zero bytes in the 32-byte field, so its end can be
// found.
TEST_F(PalmDatabase, TwentyNineCharactersAreAName) {
  Fill(1);
  db.DBName = std::string(29, 'n');
  db.DBType = "strm";
  db.DBCreator = "ZZZZ";
  ASSERT_TRUE(Build());
  const Bytes file = testsupport::ReadBytes(db.FileName);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 32), std::string(29, 'n') + std::string(3, '\0'));
}

TEST_F(PalmDatabase, EmptyStreamIsRefused) {
  db.DBType = "strm";
  db.DBCreator = "ZZZZ";
  bool ended = false;
  // An empty payload counts as a refusal, not as a failed run, so the ending event must stay
  // silent.
  db.OnEndingDB = [&](TQV3DStreamDB&) { ended = true; };
  EXPECT_FALSE(Build());
  EXPECT_THAT(report.Lines, ElementsAre("Starting Palm database generation...",
                                        "Processus aborted: Data size to pack is 0 bytes."));
  EXPECT_FALSE(ended);
  EXPECT_FALSE(FileSystem::FileExists(db.FileName));
}

TEST_F(PalmDatabase, MoreThan65535RecordsAreRefused) {
  db.DBType = "strm";
  db.DBCreator = "ZZZZ";
  // Exactly 65535 full records, the most that the 16-bit record count can express. The bytes are
  // placed directly instead of through Fill, and the position is put back to the start.
  db.DataStream.Bytes().assign(65535u * 4096u, 0);
  db.DataStream.Seek(0);
  db.Report = &report;
  db.FileName = dir.File("limit.pdb");
  ASSERT_TRUE(db.BuildPalmDB());
  EXPECT_EQ(ReadWord(testsupport::ReadBytes(db.FileName), 76), 65535);

  // One more byte makes 268431361 and would need record 65536.
  db.DataStream.Bytes().push_back(0);
  // Drops the lines of the successful build, so that the check below sees those of the refused
  // one.
  report.Clear();
  db.FileName = dir.File("over.pdb");
  EXPECT_FALSE(db.BuildPalmDB());
  EXPECT_THAT(report.Lines,
              ElementsAre("Starting Palm database generation...",
                          "Processus aborted: Data size to pack is 268431361 bytes, more than 65535 records of "
                          "4096 bytes."));
  EXPECT_FALSE(FileSystem::FileExists(db.FileName));
}

// Once the checks have passed, a failure to write must still raise the ending event exactly once
// and set ErrorMessage, so that a listener waiting for the end is released.
TEST_F(PalmDatabase, UnwritableTargetsFailAndEndTheRun) {
  std::filesystem::create_directory(dir.File("folder.pdb"));
  // Three ways to fail: the parent folder does not exist, the target name is taken by a folder,
  // and a Linux device that can be opened but reports a full disk on writing.
  for (const std::string& target : {dir.File("missing/m.pdb"), dir.File("folder.pdb"), std::string("/dev/full")}) {
    Fill(5000);
    db.DBType = "strm";
    db.DBCreator = "ZZZZ";
    int ended = 0;
    // The handler refers to a counter that lives for one pass, so it has to be set anew before
    // each build.
    db.OnEndingDB = [&](TQV3DStreamDB&) { ++ended; };
    db.FileName = target;
    // A given name keeps the database name valid whatever the target path looks like.
    db.DBName = "m";
    db.Report = &report;
    EXPECT_FALSE(db.BuildPalmDB()) << target;
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(db.ErrorMessage.empty());
  }
  // The folder that blocked the name is still there, and no partial or temporary file is left
  // beside it.
  EXPECT_THAT(FolderEntries(dir.Path()), ElementsAre("folder.pdb"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.pdb")));
}

TEST_F(PalmDatabase, AFailedWriteKeepsThePreviousFile) {
  testsupport::WriteText(dir.File("model.pdb"), "previous database");
  // 10000 bytes make three records and a file of 10126 bytes, so the limit of 1000 is hit partway
  // through the writing.
  Fill(10000);
  db.DBType = "strm";
  db.DBCreator = "ZZZZ";
  {
    // The limit holds for this block alone and is lifted before the files are inspected.
    FileSizeLimit limit(1000);
    EXPECT_FALSE(Build());
  }
  EXPECT_EQ(testsupport::ReadText(dir.File("model.pdb")), "previous database");
  // The old content alone would not show a leftover; the listing proves that the half-written data
  // was removed too.
  EXPECT_THAT(FolderEntries(dir.Path()), ElementsAre("model.pdb"));
}

}  // namespace
