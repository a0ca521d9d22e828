// The format table: lookups by file name without case, the reader a load
// takes, the dialog filters exactly as the window has always shown them,
// and the lists that help texts name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cctype>
#include <optional>

#include "platform/FileSystem.h"
#include "shell/FormatTable.h"

namespace {

using K = TFormatKind;
using F = TFormat;

struct LookupCase {
  std::string path;
  TFormatKinds kinds;
  std::optional<TFormat> format;  // none: the table has no entry
};

TEST(FormatTable, FilesAreFoundByExtensionWithoutCase) {
  const LookupCase cases[] = {
      {"model.OBJ", OpenableKinds, F::ObjText},
      {"notes.Txt", OpenableKinds, F::ObjText},
      {"/a/b/scene.P3D", OpenableKinds, F::PackedScene},
      {"tower.v2.pdb", {K::ObjectStream}, F::PalmDatabase},
      {"shot.JPEG", {K::Picture}, F::Jpeg},
      {"shot.png", {K::Picture}, F::Png},
      // One extension, a writer per flow.
      {"out.bin", {K::ObjectStream}, F::StreamFile},
      {"out.bin", {K::CameraPath}, F::CameraPath},
      {"out.BIN", {K::PackOutput}, F::StreamFile},
      // Outside the kinds asked for.
      {"object.q3d", {K::PackOutput}, std::nullopt},
      {"model.obj", {K::ObjectStream, K::PackedScene}, std::nullopt},
      {"shot.gif", {K::Picture}, std::nullopt},
      // The dot of a folder is no extension; neither is a name without one.
      {"dir.p3d/model", OpenableKinds, std::nullopt},
      {"dir.p3d\\model", OpenableKinds, std::nullopt},
      {"model", OpenableKinds, std::nullopt},
      {"model.", OpenableKinds, std::nullopt},
      // Only A-Z change case: a UTF-8 letter is not an ASCII one.
      {"model.\xC3\x93" "BJ", OpenableKinds, std::nullopt},
  };
  for (const LookupCase& c : cases) {
    const TFormatEntry* entry = FormatTable::FindFile(c.path, c.kinds);
    ASSERT_EQ(entry != nullptr, c.format.has_value()) << c.path;
    if (entry) {
      EXPECT_EQ(entry->Format, *c.format) << c.path;
    }
  }
}

// Every extension of the table is found from a name written in capitals.
TEST(FormatTable, EveryExtensionIsFoundInCapitals) {
  for (const TFormatEntry& e : FormatTable::Entries()) {
    const std::string extension = e.Extension;
    if (extension == ".*") continue;
    std::string upper = extension;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const TFormatEntry* found = FormatTable::FindFile("A" + upper, {e.Kind});
    ASSERT_NE(found, nullptr) << extension;
    EXPECT_EQ(FileSystem::LowerExt("A" + upper), extension);
    EXPECT_EQ(found->Extension, extension);
  }
}

TEST(FormatTable, ExtensionsAreFoundAsTyped) {
  const TFormatKinds outputs{K::ObjectStream, K::PackedScene, K::JavaSource};
  EXPECT_EQ(FormatTable::FindExtension("pdb", outputs)->Format, F::PalmDatabase);
  EXPECT_EQ(FormatTable::FindExtension(".JAVA", outputs)->Format, F::JavaSource);
  EXPECT_EQ(FormatTable::FindExtension("P3d", outputs)->Format, F::PackedScene);
  for (const char* unknown : {"", ".", "dat", "tar.pdb", "..pdb", "obj"})
    EXPECT_EQ(FormatTable::FindExtension(unknown, outputs), nullptr) << unknown;
}

// A start file or a recent file may have any name: what the table does not
// know is OBJ text, as before the table.
TEST(FormatTable, ALoadReadsByExtensionAndAnythingElseAsObj) {
  EXPECT_EQ(FormatTable::ModelReader("/m/scene.p3d"), F::PackedScene);
  EXPECT_EQ(FormatTable::ModelReader("/m/SCENE.P3D"), F::PackedScene);
  for (const char* path : {"/m/model.dae", "/m/MODEL.GLB", "/m/model.gltf", "/m/model.x"})
    EXPECT_EQ(FormatTable::ModelReader(path), F::AssimpModel) << path;
  for (const char* path : {"/m/model.obj", "/m/model.txt", "/m/model.dat", "/m/model", "/m.p3d/model", "/m/x"})
    EXPECT_EQ(FormatTable::ModelReader(path), F::ObjText) << path;
}

// Each extension once, so a drop or a dispatch has one reader for it.
TEST(FormatTable, ModelExtensionsAreListedOnce) {
  std::vector<std::string> seen;
  for (const TFormatEntry& e : FormatTable::Entries()) {
    if (e.Kind != K::ModelInput) continue;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), e.Extension), 0) << e.Extension;
    EXPECT_NE(std::string(e.Description), "") << e.Extension;
    seen.emplace_back(e.Extension);
  }
}

// The window's dialogs show these filters; a user knows them by these words.
TEST(FormatTable, DialogFiltersAreTheWindowsOwn) {
  const struct {
    std::string built;
    std::string expected;
  } cases[] = {
      {FormatTable::DialogFilter(K::PackedScene), "Packed 3D object file|*.p3d"},
      {FormatTable::DialogFilter(K::Picture), "Windows Bitmap (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg"},
      {FormatTable::DialogFilter(K::JavaSource), "Java file (*.java)|*.java"},
      {FormatTable::DialogFilter(K::CameraPath), "Binary file (*.bin)|*.bin"},
      {FormatTable::DialogFilter(K::SplitInput), "Binary file (*.bin)|*.bin|Q3D file (*.q3d)|*.q3d|All files|*.*"},
      {FormatTable::DialogFilter(K::ObjectStream, F::PalmDatabase), "Palm Database (*.pdb)|*.pdb"},
      {FormatTable::DialogFilter(K::ObjectStream, F::StreamFile), "Binary file (*.bin)|*.bin"},
      {FormatTable::DialogFilter(K::ObjectStream, F::SingleObject), "Binary file (*.q3d)|*.q3d"},
      {FormatTable::DialogFilter(K::PackOutput, F::PalmDatabase), "Palm database (*.pdb)|*.pdb"},
      {FormatTable::DialogFilter(K::PackOutput, F::StreamFile), "Binary file (*.bin)|*.bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

// The models' filter offers every model first, then the OBJ choices in
// their own words, then each other format.
TEST(FormatTable, TheModelFilterOffersAllModelsFirst) {
  const std::string filter = FormatTable::DialogFilter(K::ModelInput);
  EXPECT_THAT(filter, testing::StartsWith("All 3D models|*.obj;*.gltf;*.glb;*.fbx;*.dae;"));
  EXPECT_THAT(filter, testing::HasSubstr(";*.ogex|3D OBJ (WaveFront)|*.obj|Text file|*.txt|"
                                         "glTF 2.0 (GL Transmission Format)|*.gltf|"));
  EXPECT_THAT(filter, testing::Not(testing::HasSubstr("*.txt;")));
}

// Help names each format once: another spelling of one (.txt, .jpeg) is
// accepted, not named.
TEST(FormatTable, HelpNamesEachFormatOnce) {
  EXPECT_THAT(FormatTable::ExtensionList(OpenableKinds), testing::StartsWith(".obj, .gltf, .glb, .fbx"));
  EXPECT_THAT(FormatTable::ExtensionList(OpenableKinds), testing::EndsWith(", .irrmesh, .ogex or .p3d"));
  EXPECT_EQ(FormatTable::ExtensionList({K::Picture}), ".bmp, .jpg or .png");
  EXPECT_EQ(FormatTable::ExtensionList({K::ObjectStream, K::PackedScene}, " and "), ".pdb, .bin, .q3d and .p3d");
}

TEST(FormatTable, EnumerationPutsTheLastWordBeforeTheLastItem) {
  const struct {
    std::vector<std::string> items;
    std::string text;
  } cases[] = {{{}, ""}, {{"a"}, "a"}, {{"a", "b"}, "a or b"}, {{"a", "b", "c"}, "a, b or c"}};
  for (const auto& c : cases) EXPECT_EQ(FormatTable::Enumeration(c.items, " or "), c.text);
}

}  // namespace
