/*
 * Runs the command-line program's convert, pack and inspect on small models and checks exit
 * status, report, error text and written bytes. Output goes into a temporary folder per test, and
 * is then read back by inspect, by a Palm database reader or byte by byte. Tests tell two failures
 * apart: status 1 when the work itself fails, as with an unreadable input or unwritable output,
 * and status 2 when the command is wrong, as with a bad option value or an unknown extension. Two
 * parameterized fixtures repeat the same test body, one over models and one over kinds of damage
 * to a good file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "ExportTestSupport.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"

namespace {

using namespace exporttest;
using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testsupport::RunCli;
using testsupport::TempDir;

const std::string Tower = std::string(VU3D_SOURCE_DIR) + "/examples/tower.obj";
// Expected values below depend on this model: its 5 vertices, its 112 bytes of double-density
// bitmaps and the byte offsets of the damage cases. A change to the fixture means working these
// out again.
const std::string Paint = std::string(VU3D_FIXTURES) + "/export/paint.obj";

using testsupport::Quote;

// GoogleTest makes a new fixture object for each test, so tests share no files and may reuse names
// such as p.q3d.
class ExportCommands : public testing::Test {
protected:
  // The child process inherits this variable, which fixes the date written into databases; without
  // it two runs could differ in their time stamps. TearDown removes it so that other tests in the
  // process do not see it.
  void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }

  // The options are appended as they are, unlike the two paths, so a caller must quote a value
  // with a space itself, as DatabaseOptions does with 'Paint box'.
  testsupport::CommandResult Convert(const std::string& model, const std::string& out, const std::string& options = "") {
    return RunCli("convert " + Quote(model) + " -o " + Quote(out) + " " + options);
  }

  TempDir dir;
};

// "Converting 233 vertices" and the like, as `vu3d inspect` prints them.
std::vector<std::pair<std::string, std::string>> ConvertedCounts(const std::string& report) {
  // Left is the wording of convert's report, right the wording of inspect for the same figure. A
  // change of wording on either side has to be followed here.
  static const std::pair<const char*, const char*> labels[] = {
      {"vertices", "Vertices"},           {"normal vertices", "Normals"},
      {"texture UV interpolants", "Texture coordinates"}, {"polygonal faces", "Faces"},
      {"lines and polylines", "Segments"}, {"materials", "Materials"}};
  std::vector<std::pair<std::string, std::string>> counts;
  for (const auto& [reported, decoded] : labels) {
    std::smatch m;
    // The number must stand directly before the label and the line end directly after it, so
    // "vertices" does not pick up the "normal vertices" line. "Converting 5 vertices" becomes the
    // pair "  Vertices: " and "5". A label missing from the report is skipped without a failure,
    // so the caller checks how many pairs came back.
    if (std::regex_search(report, m, std::regex("Converting ([0-9]+) " + std::string(reported) + "\n")))
      counts.emplace_back(std::string("  ") + decoded + ": ", m[1]);
  }
  return counts;
}

struct ModelCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold just
  // letters, digits or underscores.
  const char* name;
  std::string model;
};

class ConvertedModels : public ExportCommands, public testing::WithParamInterface<ModelCase> {};

// Every target of convert reads back with `vu3d inspect`, with the counts the
// report announced, and the three carry the same object.
TEST_P(ConvertedModels, ReadBackByDecoding) {
  // The three outputs share one stem, since the database takes its name from it: "model" is
  // expected below.
  const std::string base = dir.File("model");
  std::string report;
  // The .q3d comes last because the check after the loop looks for its success line in the report
  // kept from the final pass.
  for (const char* extension : {".pdb", ".bin", ".q3d"}) {
    const auto converted = Convert(GetParam().model, base + extension);
    ASSERT_EQ(converted.status, 0) << converted.err;
    report = converted.out;
    const auto decoded = RunCli("inspect " + Quote(base + extension));
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const auto counts = ConvertedCounts(converted.out);
    // Makes sure no label was skipped; otherwise a figure absent from the report would go
    // unchecked.
    ASSERT_EQ(counts.size(), 6u) << converted.out;
    // The closing line break keeps a count of 5 from matching 50.
    for (const auto& [label, count] : counts) EXPECT_THAT(decoded.out, HasSubstr(label + count + "\n"));
  }
  EXPECT_THAT(report, HasSubstr("Q3D file successfully created (.q3d).\n"));
  const Bytes q3d = testsupport::ReadBytes(base + ".q3d");
  const Bytes bin = testsupport::ReadBytes(base + ".bin");
  // A .bin is the four-letter signature, a two-byte object count and then the .q3d bytes
  // unchanged. The .pdb carries these same bytes as its payload, which the last check compares.
  EXPECT_EQ(bin, Expect().Text("ZO3V").Word(1).Append(q3d).bytes);
  const PalmPDBView view = ReadWithPalmPDB(base + ".pdb");
  ASSERT_EQ(view.status, 0) << view.error;
  EXPECT_EQ(view.Field("name"), "model");
  EXPECT_EQ(view.Field("type"), "strm");
  EXPECT_EQ(view.Field("creator"), "ZZZZ");
  EXPECT_EQ(view.Field("attributes"), "Stream");
  EXPECT_EQ(view.payload, bin);
}

TEST_P(ConvertedModels, PackReadsBackByDecoding) {
  // The larger list below names the model twice with the triangle between, so that a repeated
  // input must be packed twice and not merged.
  const std::string q3d = dir.File("model.q3d"), triangle = dir.File("triangle.q3d");
  ASSERT_EQ(Convert(GetParam().model, q3d).status, 0);
  ASSERT_EQ(Convert(Paint, triangle).status, 0);
  const std::string files = Quote(q3d) + " " + Quote(triangle) + " " + Quote(q3d);
  for (const char* extension : {".pdb", ".bin"}) {
    const auto packed = RunCli("pack -o " + Quote(dir.File(std::string("pack") + extension)) + " " + files);
    ASSERT_EQ(packed.status, 0) << packed.err;
    const auto decoded = RunCli("inspect " + Quote(dir.File(std::string("pack") + extension)));
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    // Objects are numbered from 0, so "Object 2" is the third and last.
    EXPECT_THAT(decoded.out, AllOf(HasSubstr("Stream: ZO3V, 3 objects\n"), HasSubstr("Object 2: ")));
  }
  const Bytes bin = testsupport::ReadBytes(dir.File("pack.bin"));
  // 6 is the four-byte signature plus the two-byte count. The objects follow one another with no
  // padding, which is why the sizes simply add up.
  EXPECT_EQ(bin.size(), 6 + 2 * testsupport::ReadBytes(q3d).size() + testsupport::ReadBytes(triangle).size());
  EXPECT_EQ(ReadWithPalmPDB(dir.File("pack.pdb")).payload, bin);
}

// The function at the end turns each case's name into a suffix, giving names like
// Models/ConvertedModels.ReadBackByDecoding/Tower.
INSTANTIATE_TEST_SUITE_P(Models, ConvertedModels,
                         testing::Values(ModelCase{"Tower", Tower}, ModelCase{"SeveralTextures", Paint}),
                         [](const testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

TEST_F(ExportCommands, ReportAndResultLines) {
  const auto r = Convert(Paint, dir.File("paint.pdb"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The expected texts span several lines on purpose: they fix the order of the messages and the
  // blank lines between them, not just their presence.
  EXPECT_THAT(r.out, HasSubstr("Optimization done.\n\nStarting 3D conversion...\nConverting 5 vertices\n"));
  EXPECT_THAT(r.out, HasSubstr("Starting Palm database generation...\nPalm database \"" + dir.File("paint.pdb") +
                               "\" successfully created.\n\n" + std::string(60, '-') + "\n  Database = "));
  EXPECT_THAT(r.out, HasSubstr("    Double resolution Texture bitmaps = 112 bytes.\n" + std::string(60, '-') +
                               "\nPalm database successfully created (StreamFileDB).\n"));
  EXPECT_TRUE(RunCli("-q convert " + Quote(Paint) + " -o " + Quote(dir.File("quiet.bin"))).out.empty());
}

TEST_F(ExportCommands, DatabaseOptions) {
  const std::string out = dir.File("out.pdb");
  // Two names are set here: --db-name is the database's own, while --name goes to the object
  // inside the stream, which inspect shows as Object 0.
  const auto r = Convert(Paint, out, "--db-name 'Paint box' --type Obj3 --creator VUpp --backup --bundle --name Box");
  ASSERT_EQ(r.status, 0) << r.err;
  const PalmPDBView view = ReadWithPalmPDB(out);
  EXPECT_EQ(view.Field("name"), "Paint box");
  EXPECT_EQ(view.Field("type"), "Obj3");
  EXPECT_EQ(view.Field("creator"), "VUpp");
  EXPECT_EQ(view.Field("attributes"), "Stream,Backup,Bundle");
  EXPECT_THAT(RunCli("inspect " + Quote(out)).out, HasSubstr("Object 0: \"Box\""));
}

TEST_F(ExportCommands, PixelPerUnitOptions) {
  // With no option the value is 10. In the last case --no-pixel-per-unit wins over the 32 given
  // before it and yields 1.
  struct {
    std::string options;
    std::string line;
  } cases[] = {{"", "  Pixel per unit: 10\n"},
               {"--pixel-per-unit 256", "  Pixel per unit: 256\n"},
               {"--pixel-per-unit 32 --no-pixel-per-unit", "  Pixel per unit: 1\n"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Convert(Paint, dir.File("p.q3d"), c.options).status, 0);
    EXPECT_THAT(RunCli("inspect " + Quote(dir.File("p.q3d"))).out, HasSubstr(c.line)) << c.options;
  }
  // 256 passes above and 257 fails here, which pins the upper end of the range; 0 lies below it
  // and x is no number. These are errors of usage, hence status 2.
  for (const char* bad : {"--pixel-per-unit 0", "--pixel-per-unit 257", "--pixel-per-unit x"})
    EXPECT_EQ(Convert(Paint, dir.File("p.q3d"), bad).status, 2) << bad;
}

TEST_F(ExportCommands, OddTexturesAreResizedUnlessAsked) {
  ASSERT_EQ(Convert(Paint, dir.File("even.q3d")).status, 0);
  ASSERT_EQ(Convert(Paint, dir.File("odd.q3d"), "--no-even-textures").status, 0);
  const Bytes even = testsupport::ReadBytes(dir.File("even.q3d")), odd = testsupport::ReadBytes(dir.File("odd.q3d"));
  // For this model the option changes bytes but not the length, so the contents have to be
  // compared as well.
  ASSERT_EQ(even.size(), odd.size());
  EXPECT_NE(even, odd);
}

TEST_F(ExportCommands, OptimizerRunsUnlessAsked) {
  const auto optimized = Convert(Tower, dir.File("a.q3d"));
  const auto plain = Convert(Tower, dir.File("b.q3d"), "--no-optimize");
  ASSERT_EQ(optimized.status, 0);
  ASSERT_EQ(plain.status, 0);
  EXPECT_THAT(optimized.out, HasSubstr("Optimization done.\n"));
  EXPECT_THAT(plain.out, Not(HasSubstr("Optimization")));
  EXPECT_LT(FileSystem::FileSize(dir.File("a.q3d")), FileSystem::FileSize(dir.File("b.q3d")));
}

TEST_F(ExportCommands, DateStampMakesRepeatableDatabases) {
  ASSERT_EQ(Convert(Tower, dir.File("a.pdb")).status, 0);
  // The second file is called b.pdb, so it would get another database name by default; --db-name a
  // removes that difference and leaves the date, held fixed by SetUp, as what could still vary.
  ASSERT_EQ(Convert(Tower, dir.File("b.pdb"), "--db-name a").status, 0);
  EXPECT_EQ(testsupport::ReadBytes(dir.File("a.pdb")), testsupport::ReadBytes(dir.File("b.pdb")));
}

TEST_F(ExportCommands, FormatOptionKeepsTheName) {
  // The format name is accepted in capitals and overrides the extension. Without --format the same
  // .dat path is refused with status 2.
  const auto r = Convert(Paint, dir.File("paint.dat"), "--format BIN");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileSystem::FileExists(dir.File("paint.dat")));
  EXPECT_FALSE(FileSystem::FileExists(dir.File("paint.bin")));
  const auto unknown = Convert(Paint, dir.File("paint.dat"));
  EXPECT_EQ(unknown.status, 2);
  EXPECT_THAT(unknown.err, HasSubstr("Unknown output format \"dat\""));
}

TEST_F(ExportCommands, PackedSceneAndJavaGoToTheirWriters) {
  ASSERT_EQ(Convert(Paint, dir.File("paint.p3d")).status, 0);
  EXPECT_EQ(RunCli("inspect " + Quote(dir.File("paint.p3d"))).status, 0);
  // Java source carries faces only.
  const std::string faces = dir.File("faces.obj");
  testsupport::WriteText(faces, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const auto java = Convert(faces, dir.File("Paint.java"), "--class Model");
  ASSERT_EQ(java.status, 0) << java.err;
  EXPECT_THAT(testsupport::ReadText(dir.File("Paint.java")), HasSubstr("Model."));
}

// 2500 strips of 16 cells, each one polygon of 34 corners: 80000 triangles
// on 40501 shared corners, more faces than the stream holds.
std::string StripModel() {
  std::string obj;
  // Width counts corners, not cells: 25 * 16 + 1 = 401 per line. With 101 lines that makes 401 *
  // 101 = 40501 vertices.
  constexpr int Columns = 25, Rows = 100, Cells = 16, Width = Columns * Cells + 1;
  for (int y = 0; y <= Rows; ++y)
    for (int x = 0; x < Width; ++x) obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  // OBJ indices start at 1 and run along a line before going up to the next: row 1, x 0 is 1 * 401
  // + 0 + 1 = 402.
  auto corner = [&](int row, int x) {
    obj += ' ';
    obj += std::to_string(row * Width + x + 1);
  };
  for (int row = 0; row < Rows; ++row)
    for (int column = 0; column < Columns; ++column) {
      obj += "f";
      // Goes along the lower edge from left to right and back along the upper edge, so the 17 + 17
      // corners form one closed outline. A polygon of 34 corners gives 32 triangles, and 2500 * 32
      // = 80000.
      for (int x = 0; x <= Cells; ++x) corner(row, column * Cells + x);
      for (int x = Cells; x >= 0; --x) corner(row + 1, column * Cells + x);
      obj += "\n";
    }
  return obj;
}

TEST_F(ExportCommands, NoReduceRefusesWithTheFiguresAndLeavesNoFile) {
  const std::string strips = dir.File("strips.obj");
  testsupport::WriteText(strips, StripModel());
  const auto r = Convert(strips, dir.File("strips.q3d"), "--no-reduce");
  EXPECT_EQ(r.status, 1);
  const std::string refusal =
      "Processus aborted: Faces: the object has 80000, the stream holds 65535; reduce the object to fit\n";
  // The report must stop at this line: the refusal comes before any figure is announced as
  // converted.
  EXPECT_THAT(r.out, EndsWith("Starting 3D conversion...\n"));
  EXPECT_EQ(r.err, refusal + "Fail to create Q3D file.\n");
  // The input alone remains, so neither the output nor a temporary file was left.
  EXPECT_TRUE(FolderEntries(dir.Path()) == std::vector<std::string>{"strips.obj"});

  const auto reduced = Convert(strips, dir.File("strips.q3d"));
  ASSERT_EQ(reduced.status, 0) << reduced.err;
  // Both streams are joined because the test does not care which one carries the notice, and the
  // resulting number of faces is left open.
  EXPECT_THAT(reduced.out + reduced.err, HasSubstr("reduced from 80000 to "));
  EXPECT_EQ(RunCli("inspect " + Quote(dir.File("strips.q3d"))).status, 0);
}

TEST_F(ExportCommands, AnInvalidTypeGivesItsReason) {
  // A three-letter type gets past the reading of options and fails when the database is made,
  // hence status 1 and not 2.
  const auto r = Convert(Paint, dir.File("t.pdb"), "--type str");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err,
              EndsWith("\nProcessus aborted: Invalid database TYPE \"str\"(please check string content).\n"
                       "ERROR: Fail to create Palm database.\nFail to create PDB.\n"));
  ASSERT_EQ(Convert(Paint, dir.File("t.q3d")).status, 0);
  const auto packed = RunCli("pack -o " + Quote(dir.File("t.pdb")) + " --creator ZZ " + Quote(dir.File("t.q3d")));
  EXPECT_EQ(packed.status, 1);
  EXPECT_THAT(packed.err, HasSubstr("Invalid database CREATOR \"ZZ\""));
}

TEST_F(ExportCommands, UnwritableOutputsKeepWhatWasThere) {
  std::filesystem::create_directory(dir.File("folder.pdb"));
  // One path lies in a folder that does not exist, the other is itself a folder.
  for (const std::string& out : {dir.File("missing/m.pdb"), dir.File("folder.pdb")}) {
    const auto r = Convert(Paint, out);
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_THAT(r.err, AllOf(HasSubstr("ERROR: Fail to create Palm database.\nFail to create PDB.\n"),
                             HasSubstr("Cannot write " + out + ": ")));
  }
  // A full disk, as a file size limit of 512 bytes gives it.
  testsupport::WriteText(dir.File("full.bin"), "previous");
  // Writing past the limit would normally kill the process with SIGXFSZ. Ignoring the signal,
  // which exec passes on to the program, turns it into a failed write that the program can report.
  const auto full = testsupport::RunCommand("trap '' XFSZ; ulimit -f 1; exec '" + std::string(VU3D_CLI) +
                                            "' -q convert " + Quote(Tower) + " -o " + Quote(dir.File("full.bin")));
  EXPECT_EQ(full.status, 1);
  EXPECT_THAT(full.err, HasSubstr("ERROR: Fail to create Binary file.\n"));
  EXPECT_EQ(testsupport::ReadText(dir.File("full.bin")), "previous");
  // Neither a temporary file nor the folder "missing" may have been created along the way.
  EXPECT_THAT(FolderEntries(dir.Path()), testing::ElementsAre("folder.pdb", "full.bin"));
}

TEST_F(ExportCommands, PackFailures) {
  const auto missing = RunCli("pack -o " + Quote(dir.File("p.bin")) + " " + Quote(dir.File("none.q3d")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Packing file: " + dir.File("none.q3d") + "\n");
  // The texts are compared whole, so an extra or reordered line fails the test too.
  EXPECT_EQ(missing.err, "ERROR: Fail to create binary file.\nFail to create binary file.\nCannot read " +
                             dir.File("none.q3d") + " (No such file or directory)\n");
  EXPECT_EQ(RunCli("pack -o " + Quote(dir.File("p.zip")) + " " + Quote(Paint)).status, 2);
  EXPECT_EQ(RunCli("pack -o " + Quote(dir.File("p.bin"))).status, 2);
}

struct Damage {
  const char* name;
  const char* extension;
  // A plain function pointer, so the lambdas in the list below cannot capture anything.
  void (*damage)(Bytes&);
  const char* reason;
};

class MalformedFiles : public ExportCommands, public testing::WithParamInterface<Damage> {};

TEST_P(MalformedFiles, AreReportedWithTheirReason) {
  const Damage& d = GetParam();
  // The extension is kept for the damaged copy as well, since inspect picks its decoder by it.
  const std::string good = dir.File(std::string("good") + d.extension);
  ASSERT_EQ(Convert(Paint, good).status, 0);
  Bytes bytes = testsupport::ReadBytes(good);
  d.damage(bytes);
  const std::string bad = dir.File(std::string("bad") + d.extension);
  testsupport::WriteBytes(bad, bytes);
  const auto r = RunCli("inspect " + Quote(bad));
  EXPECT_EQ(r.status, 1);
  // The message has to name the damaged file as well as the reason.
  EXPECT_THAT(r.err, AllOf(HasSubstr("Malformed " + bad + ": "), HasSubstr(d.reason)));
}

// Offsets count from the file's start for the Paint model. In a .q3d, byte 4 is the low byte of
// the body size: TruncatedBody lowers it along with the length, so the sizes agree and the error
// shows up in the material instead. FaceIndex sets the high byte of an index: 9 * 256 = 2304. In a
// .pdb, the 78-byte header and one 8-byte record entry put record 0 at 86, with its length after
// the four letters "DBLK"; byte 33 is the low byte of the attributes, which holds the stream mark.
INSTANTIATE_TEST_SUITE_P(
    Decoder, MalformedFiles,
    testing::Values(
        Damage{"TruncatedObject", ".q3d", [](Bytes& b) { b.resize(b.size() - 1); }, "runs past the end of the file"},
        Damage{"TruncatedBody", ".q3d", [](Bytes& b) { b.resize(b.size() - 1), b[4] -= 1; }, "truncated material 3"},
        Damage{"TrailingBytes", ".q3d", [](Bytes& b) { b.push_back(0); }, "1 bytes follow the last object"},
        Damage{"BodySize", ".q3d", [](Bytes& b) { b[4] -= 1; }, "body size"},
        Damage{"FaceIndex", ".q3d", [](Bytes& b) { b[1 + 4 + 6 + 120 + 2 + 24 + 2 + 64 + 2] = 9; },
               "face 0 vertex index 2304 is outside the 5 vertices"},
        // The low-density bitmap of the second texture starts 42 bytes from the
        // end, before its 32 bytes and the two colour entries.
        Damage{"BitmapSignature", ".q3d", [](Bytes& b) { b[b.size() - 42] = 'x'; },
               "low-density bitmap does not start with \"bm\""},
        Damage{"BitmapSize", ".q3d", [](Bytes& b) { b[b.size() - 42 + 7] = 9; },
               "low-density bitmap of 32 bytes does not hold 2 rows of 9 bytes"},
        Damage{"StreamSignature", ".bin", [](Bytes& b) { b[0] = 'X'; }, "does not start with \"ZO3V\""},
        Damage{"ObjectCount", ".bin", [](Bytes& b) { b[5] = 2; }, "object name at offset 619 has no end"},
        Damage{"RecordBlock", ".pdb", [](Bytes& b) { b[86] = 'X'; }, "record 0 does not start with \"DBLK\""},
        Damage{"RecordLength", ".pdb", [](Bytes& b) { b[86 + 7] -= 1; }, "record 0 of"},
        Damage{"NotAStream", ".pdb", [](Bytes& b) { b[33] = 0; }, "not marked as a stream"},
        Damage{"ShortHeader", ".pdb", [](Bytes& b) { b.resize(50); }, "truncated"}),
    [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST_F(ExportCommands, DecoderRefusesWhatItCannotRead) {
  // A file that is absent fails with 1; an .obj is no format inspect decodes, so the command
  // itself is refused with 2.
  EXPECT_EQ(RunCli("inspect " + Quote(dir.File("none.pdb"))).status, 1);
  EXPECT_EQ(RunCli("inspect " + Quote(Paint)).status, 2);
}

// A model made as the shipped spider is: five materials, each with a JPEG
// named with a Windows path (".\skin0.jpg"), triangles in groups whose
// texture coordinates run from below 0 to above 1, which the export once
// refused ("Found some Vt < 0").
void WriteSpiderLike(const TempDir& dir) {
  std::string mtl, obj = "mtllib spider.mtl\n";
  for (int m = 0; m < 5; ++m) {
    // The widths are 24, 32, 40, 48 and 56, so a limit of 32 has a picture below it, one exactly
    // on it and three above.
    TBitmap24 texture(24 + 8 * m, 16);
    for (int y = 0; y < texture.Height(); ++y)
      for (int x = 0; x < texture.Width(); ++x) texture.SetPixel(x, y, MakeColor(10 * x, 15 * y, 40 * m));
    // ASSERT_TRUE needs a function returning void, and on failure it leaves this function but not
    // the calling test.
    ASSERT_TRUE(ImageFile::WriteJPEG(dir.File("skin" + std::to_string(m) + ".jpg"), texture));
    mtl += "newmtl Skin" + std::to_string(m) + "\nKd 0.8 0.8 0.8\nmap_Kd .\\skin" + std::to_string(m) + ".jpg\n";
  }
  for (int i = 0; i < 4; ++i) obj += "v " + std::to_string(i % 2) + " " + std::to_string(i / 2) + " 0\n";
  // The first three span several tiles, with u from -0.49 to 1.48, so their face must be cut. The
  // last three lie within the tile from -1 to 0 and need just a move by 1: -0.8 -0.6 becomes 0.2
  // 0.4.
  for (const char* vt : {"-0.49 -0.41", "1.48 -0.2", "0.3 1.43", "-0.8 -0.6", "-0.1 -0.3", "-0.5 -0.05"})
    obj += std::string("vt ") + vt + "\n";
  // Each of the five groups has one face of either kind, which gives the 5 moved and 5 cut faces
  // the test expects.
  for (int m = 0; m < 5; ++m)
    obj += "g Leg" + std::to_string(m) + "\nusemtl Skin" + std::to_string(m) + "\nf 1/1 2/2 4/3\nf 1/4 2/5 3/6\n";
  testsupport::WriteText(dir.File("spider.mtl"), mtl);
  testsupport::WriteText(dir.File("spider.obj"), obj);
}

TEST_F(ExportCommands, ASpiderLikeModelExportsWithItsFiveTextures) {
  WriteSpiderLike(dir);
  const auto r = Convert(dir.File("spider.obj"), dir.File("spider.pdb"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The text ends before the number of triangles, so how the cutting divides a face is not fixed
  // here.
  EXPECT_THAT(r.out, HasSubstr("Starting 3D conversion...\ntexture coordinates brought into 0..1: 5 faces moved by "
                               "whole tiles, 5 faces cut at tile borders into "));
  EXPECT_THAT(r.out, HasSubstr("Converting 5 materials\n"));
  const auto inspected = RunCli("inspect " + Quote(dir.File("spider.pdb")));
  ASSERT_EQ(inspected.status, 0) << inspected.err;
  for (int m = 0; m < 5; ++m) EXPECT_THAT(inspected.out, HasSubstr("material " + std::to_string(m) + ": texture, "));

  const auto limited = Convert(dir.File("spider.obj"), dir.File("small.pdb"), "--max-texture 32");
  ASSERT_EQ(limited.status, 0) << limited.err;
  // 32 / 40 of the height 16 is 12.8, and 12 is expected. The picture skin1.jpg is exactly 32 wide
  // and must stay as it is, so the limit itself is still allowed.
  EXPECT_THAT(limited.out, HasSubstr("Converting 5 materials\nTexture \"skin2.jpg\" resized from 40 x 16 to 32 x 12 "
                                     "pixels\n"));
  EXPECT_THAT(limited.out, Not(HasSubstr("Texture \"skin1.jpg\" resized")));
}

}  // namespace
