/*
 * Checks IniFile against real files, using a TempDir local to each test. A test usually puts exact
 * bytes on disk, opens them through IniFile, reads or changes values and calls UpdateFile to save.
 * The outcome is then judged on the raw text, through Count, or through a second IniFile that
 * parses the saved file afresh.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "platform/IniFile.h"

namespace {

using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteText;

// Occurrences of a piece of text.
int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  // The search resumes one character past the last hit, so overlapping pieces count too: "aa"
  // occurs twice in "aaa".
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(IniFile, NamesCompareWithoutCase) {
  TempDir dir;
  WriteText(dir.File("c.ini"), "[Config]\r\nBackColor=255\r\n");
  IniFile ini(dir.File("c.ini"));
  EXPECT_EQ(ini.ReadInteger("CONFIG", "backcolor", 0), 255);
  EXPECT_TRUE(ini.KeyExists("config", "BACKCOLOR"));
  ini.WriteInteger("config", "BACKCOLOR", 16);
  EXPECT_EQ(ini.ReadInteger("Config", "BackColor", 0), 16);
  ASSERT_TRUE(ini.UpdateFile());
  const std::string text = ReadText(dir.File("c.ini"));
  // Count is case-sensitive, so these checks show that the write changed the existing entry under
  // its original spelling and added no second section or key.
  EXPECT_EQ(Count(text, "[Config]"), 1) << text;
  EXPECT_EQ(Count(text, "BackColor=16"), 1) << text;
  EXPECT_EQ(Count(text, "BACKCOLOR"), 0) << text;
}

TEST(IniFile, SectionsAndKeysItDoesNotKnowAreKept) {
  TempDir dir;
  WriteText(dir.File("c.ini"),
            "; written by hand\n[Other]\nName=C:\\Models\\My Cube.obj\nEmpty=\n"
            "[Config]\nWireColor=65280\nUnknownKey=abc\n[Files]\nF00=/home/u/a.obj\n");
  {
    // The inner scope ends this object before the file is opened again, so the checks below see
    // only what reached the disk.
    IniFile ini(dir.File("c.ini"));
    // The file has no [Global] section yet, so this write has to create it.
    ini.WriteBool("Global", "FirstLaunch", false);
    ini.WriteInteger("Config", "WireColor", 255);
    ini.DeleteKey("Files", "F00");
    ASSERT_TRUE(ini.UpdateFile());
  }
  IniFile back(dir.File("c.ini"));
  EXPECT_EQ(back.ReadString("Other", "Name", ""), "C:\\Models\\My Cube.obj");
  // A key with nothing after its '=' still exists and must survive the save.
  EXPECT_TRUE(back.KeyExists("Other", "Empty"));
  EXPECT_EQ(back.ReadString("Config", "UnknownKey", ""), "abc");
  EXPECT_EQ(back.ReadInteger("Config", "WireColor", 0), 255);
  EXPECT_FALSE(back.KeyExists("Files", "F00"));
  EXPECT_EQ(back.ReadString("Global", "FirstLaunch", ""), "0");
  EXPECT_EQ(Count(ReadText(dir.File("c.ini")), "; written by hand"), 1);
}

TEST(IniFile, MissingFileAndKeysGiveDefaults) {
  TempDir dir;
  IniFile ini(dir.File("none.ini"));
  EXPECT_EQ(ini.ReadInteger("Config", "BackColor", 8421504), 8421504);
  EXPECT_TRUE(ini.ReadBool("Config", "WiredWhileMoving", true));
  EXPECT_FALSE(ini.ReadBool("Config", "InvertCamMovement", false));
  EXPECT_EQ(ini.ReadString("Files", "F00", "none"), "none");
  EXPECT_FALSE(ini.KeyExists("Files", "F00"));
  // Opening and reading must not create the file; nothing here calls UpdateFile.
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.ini")));
}

// One value text and what both readers make of it. No row holds -5 as text, so that result can
// only be the default.
struct ValueCase {
  const char* text;
  long long integer;  // read with default -5
  bool boolean;       // read with default true
};

std::string Key(size_t i) {
  std::string key = "K";
  key += std::to_string(i);
  return key;
}

TEST(IniFile, IntegersAndBooleans) {
  const ValueCase cases[] = {
      {"0", 0, false},   {"1", 1, true},     {"2", 2, true},      {"-1", -1, true},    {"16777215", 16777215, true},
      {"abc", -5, true}, {"12abc", -5, true}, {"1.5", -5, true},  {"", -5, true},      {"0x10", -5, true},
  };
  TempDir dir;
  std::string file = "[S]\n";
  // The row number ties each case to its key: row 6 becomes "K6=12abc" and is read back through
  // Key(6).
  for (size_t i = 0; i < std::size(cases); ++i) file += Key(i) + "=" + cases[i].text + "\n";
  WriteText(dir.File("v.ini"), file);
  IniFile ini(dir.File("v.ini"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string key = Key(i);
    EXPECT_EQ(ini.ReadInteger("S", key, -5), cases[i].integer) << cases[i].text;
    EXPECT_EQ(ini.ReadBool("S", key, true), cases[i].boolean) << cases[i].text;
  }
}

TEST(IniFile, BooleansWrittenAsOneAndZero) {
  TempDir dir;
  IniFile ini(dir.File("b.ini"));
  ini.WriteBool("Config", "On", true);
  ini.WriteBool("Config", "Off", false);
  ASSERT_TRUE(ini.UpdateFile());
  const std::string text = ReadText(dir.File("b.ini"));
  EXPECT_EQ(Count(text, "On=1"), 1) << text;
  EXPECT_EQ(Count(text, "Off=0"), 1) << text;
}

TEST(IniFile, DamagedFileReadsWithoutHarm) {
  TempDir dir;
  // Holds an unclosed section header, a key without '=', a '=' without a key, an empty section
  // name and bytes that are not ASCII.
  std::string bytes = "[Config\nWireColor\n=5\n[]\n\xFF\xFE[Files]\nF00";
  // The explicit length keeps the leading NUL, which would otherwise end the string at once; 10 is
  // nine characters plus the literal's own terminator.
  bytes += std::string("\0\x01\x02[x]y=z", 10);
  // The remainder is 0 to 60, so the bytes run from 62 to 122, just above '=' at 61.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 97 % 61 + 62);  // no '=' or newline
  WriteText(dir.File("d.ini"), bytes);
  IniFile ini(dir.File("d.ini"));
  EXPECT_EQ(ini.ReadInteger("Config", "WireColor", 7), 7);
  EXPECT_EQ(ini.ReadString("Files", "F00", "none"), "none");
  ini.WriteInteger("Config", "BackColor", 1);
  ASSERT_TRUE(ini.UpdateFile());
  IniFile back(dir.File("d.ini"));
  EXPECT_EQ(back.ReadInteger("Config", "BackColor", 0), 1);
}

TEST(IniFile, FailedWriteLeavesTheTargetAsItWas) {
  TempDir dir;
  // A directory already stands at the target path, so no file can be saved there.
  const std::string folder = dir.File("RenderingConfig.ini");
  std::filesystem::create_directory(folder);
  IniFile ini(folder);
  ini.WriteBool("Global", "FirstLaunch", false);
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The directory itself must be the only entry, so a failed save leaves no helper file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  // This device accepts an open but fails writes as if the disk were full; systems without it skip
  // the check.
  if (std::filesystem::exists("/dev/full")) {
    IniFile full("/dev/full");
    full.WriteString("A", "B", "C");
    EXPECT_FALSE(full.UpdateFile());
  }
}

TEST(IniFile, SavedFileReplacesThePreviousOneWhole) {
  TempDir dir;
  WriteText(dir.File("c.ini"), "[Files]\nF00=a\nF01=b\nF02=c\n");
  IniFile ini(dir.File("c.ini"));
  for (const char* key : {"F00", "F01", "F02"}) ini.DeleteKey("Files", key);
  ini.WriteString("Files", "F00", "z");
  ASSERT_TRUE(ini.UpdateFile());
  const std::string text = ReadText(dir.File("c.ini"));
  // The new text is shorter than the old, so leftovers of the previous content would show up as
  // further "F0" hits.
  EXPECT_EQ(Count(text, "F0"), 1) << text;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
