/*
 * Checks how settings and the recent file list survive the trip to an INI file and back. Some
 * tests save through Config::SaveConfigFile and inspect the raw keys with IniFile, others write
 * the text by hand and look at what Config::LoadConfigFile makes of it. Files live in a TempDir
 * that each test makes for itself, so no test depends on what another one saved.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "shell/Config.h"

namespace {

using testsupport::TempDir;

TEST(Config, AMissingFileReadsAsAFirstStart) {
  TempDir dir;
  TConfig config;
  // The start value is the opposite of the expected one, so the check for true passes only if the
  // load assigns the field.
  config.WiredWhileMoving = false;  // overwritten by the defaults
  TRecentFiles recent;
  Config::LoadConfigFile(dir.File("RenderingConfig.ini"), config, recent);
  EXPECT_FALSE(config.RealTimeDepthUpdate);
  EXPECT_FALSE(config.InvertCamMovement);
  EXPECT_TRUE(config.WiredWhileMoving);
  EXPECT_TRUE(config.ZoomAutoAfterLoading);
  EXPECT_TRUE(config.FirstLaunch);
  EXPECT_EQ(config.BackColor, 0x808080u);
  EXPECT_EQ(config.WireColor, 0xFFFFFFu);
  EXPECT_TRUE(recent.Entries().empty());
}

TEST(Config, SavingWritesEveryValueAndFirstLaunchAsZero) {
  TempDir dir;
  const std::string path = dir.File("RenderingConfig.ini");
  TConfig config;
  config.RealTimeDepthUpdate = true;
  config.WiredWhileMoving = false;
  config.BackColor = 0x123456;
  TRecentFiles recent;
  recent.ConfigAddRecentFile("/m/a.obj", false);
  recent.ConfigAddRecentFile("/m/b.obj", false);
  ASSERT_TRUE(Config::SaveConfigFile(path, config, recent));

  IniFile ini(path);
  // The "?" fallback tells a missing key from a stored value, so these checks fail when a key was
  // not written at all.
  EXPECT_EQ(ini.ReadString("Global", "FirstLaunch", "?"), "0");
  EXPECT_EQ(ini.ReadString("Config", "RealTimeDepthUpdate", "?"), "1");
  EXPECT_EQ(ini.ReadString("Config", "InvertCamMovement", "?"), "0");
  EXPECT_EQ(ini.ReadString("Config", "WiredWhileMoving", "?"), "0");
  EXPECT_EQ(ini.ReadString("Config", "ZoomAutoAfterLoading", "?"), "1");
  // Colours are stored as decimal integers: 0x123456 becomes 1193046, and the untouched WireColor
  // 0xFFFFFF becomes 16777215.
  EXPECT_EQ(ini.ReadString("Config", "BackColor", "?"), std::to_string(0x123456));
  EXPECT_EQ(ini.ReadString("Config", "WireColor", "?"), "16777215");
  // Entries are numbered from F00 in list order, and a newly added file goes to the end.
  EXPECT_EQ(ini.ReadString("Files", "F00", "?"), "/m/a.obj");
  EXPECT_EQ(ini.ReadString("Files", "F01", "?"), "/m/b.obj");

  TConfig again;
  TRecentFiles recentAgain;
  Config::LoadConfigFile(path, again, recentAgain);
  EXPECT_FALSE(again.FirstLaunch);
  EXPECT_TRUE(again.RealTimeDepthUpdate);
  EXPECT_FALSE(again.WiredWhileMoving);
  EXPECT_EQ(again.BackColor, 0x123456u);
  EXPECT_EQ(recentAgain.Entries(), recent.Entries());
}

TEST(Config, AShrunkListLeavesNoStaleKeys) {
  TempDir dir;
  const std::string path = dir.File("RenderingConfig.ini");
  TRecentFiles recent;
  for (int i = 0; i < 10; ++i) recent.ConfigAddRecentFile("/m/f" + std::to_string(i) + ".obj", false);
  ASSERT_TRUE(Config::SaveConfigFile(path, TConfig{}, recent));
  // Takes out f9 down to f3 and leaves f0, f1 and f2. The second save must therefore delete F03 to
  // F09, which the first one wrote.
  for (int i = 9; i >= 3; --i) recent.ConfigRemoveRecentFile("/m/f" + std::to_string(i) + ".obj");
  ASSERT_TRUE(Config::SaveConfigFile(path, TConfig{}, recent));

  IniFile ini(path);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(ini.KeyExists("Files", "F0" + std::to_string(i)), i < 3) << "F0" << i;
}

TEST(Config, RemovingAllRecentFilesLeavesNoRecentKeyAndAnEmptyListNextTime) {
  TempDir dir;
  const std::string path = dir.File("RenderingConfig.ini");
  TRecentFiles recent;
  for (int i = 0; i < 10; ++i) recent.ConfigAddRecentFile("/m/f" + std::to_string(i) + ".obj", false);
  ASSERT_TRUE(Config::SaveConfigFile(path, TConfig{}, recent));
  // The save before this puts ten keys into the file; without it the checks below would pass even
  // if saving never removed a key.
  recent.Clear();
  ASSERT_TRUE(Config::SaveConfigFile(path, TConfig{}, recent));
  IniFile ini(path);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(ini.KeyExists("Files", "F0" + std::to_string(i)));
  TConfig config;
  TRecentFiles next;
  Config::LoadConfigFile(path, config, next);
  EXPECT_TRUE(next.Entries().empty());
}

TEST(Config, DuplicateEntriesInTheFileLoadOnceInTheFileOrder) {
  TempDir dir;
  const std::string path = dir.File("RenderingConfig.ini");
  // F02 differs from F00 only in case, so it counts as the same file and the first spelling stays.
  // F03 is absent, and that gap does not end the reading: F04 still arrives as the third entry.
  testsupport::WriteText(path,
                         "[Files]\nF00=/m/Cube.obj\nF01=/m/b.obj\nF02=/M/CUBE.OBJ\nF04=/m/c.obj\n");
  TConfig config;
  TRecentFiles recent;
  Config::LoadConfigFile(path, config, recent);
  EXPECT_EQ(recent.Entries(), (std::vector<std::string>{"/m/Cube.obj", "/m/b.obj", "/m/c.obj"}));
}

TEST(Config, DamagedValuesReadAsDefaultsAndOtherBooleansAsAnyNonZeroInteger) {
  TempDir dir;
  const std::string path = dir.File("RenderingConfig.ini");
  // Section and key names match without case. A number must be valid as a whole, so "12abc" gives
  // the default colour and not 12. WiredWhileMoving ends up true because "yes" is no integer and
  // the default is true, not because the word is understood.
  testsupport::WriteText(path,
                         "[config]\nbackcolor=grey\nWireColor=12abc\nrealtimedepthupdate=7\n"
                         "WiredWhileMoving=yes\n[GLOBAL]\nFirstLaunch=0\n");
  TConfig config;
  TRecentFiles recent;
  Config::LoadConfigFile(path, config, recent);
  EXPECT_EQ(config.BackColor, 0x808080u);
  EXPECT_EQ(config.WireColor, 0xFFFFFFu);
  EXPECT_TRUE(config.RealTimeDepthUpdate);
  EXPECT_TRUE(config.WiredWhileMoving);
  EXPECT_FALSE(config.FirstLaunch);
}

TEST(Config, AFileOfGarbageReadsAsDefaults) {
  TempDir dir;
  const std::string path = dir.File("RenderingConfig.ini");
  // No known setting is found in these bytes, so the result equals that of a missing file.
  testsupport::WriteBytes(path, {0x00, 0xFF, '[', 0x0A, 0x5B, 0x5D, 0x3D, 0x3D, 0xC3, 0x28, 0x0D});
  TConfig config;
  TRecentFiles recent;
  Config::LoadConfigFile(path, config, recent);
  EXPECT_TRUE(config.FirstLaunch);
  EXPECT_EQ(config.BackColor, 0x808080u);
  EXPECT_TRUE(recent.Entries().empty());
}

TEST(Config, SavingKeepsSectionsAndKeysOfOthers) {
  TempDir dir;
  const std::string path = dir.File("RenderingConfig.ini");
  // Extra sits in [Config], a section that saving writes to itself, so saving may replace neither
  // the whole file nor a whole section.
  testsupport::WriteText(path, "[Mine]\nKey=value\n[Config]\nExtra=5\n");
  ASSERT_TRUE(Config::SaveConfigFile(path, TConfig{}, TRecentFiles{}));
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("Mine", "Key", ""), "value");
  EXPECT_EQ(ini.ReadString("Config", "Extra", ""), "5");
}

TEST(Config, SavingCreatesAMissingConfigFolder) {
  TempDir dir;
  // Neither of the two folder levels is created by the test, so the save has to make both.
  const std::string path = dir.File("xdg/vu3d/RenderingConfig.ini");
  ASSERT_TRUE(Config::SaveConfigFile(path, TConfig{}, TRecentFiles{}));
  EXPECT_TRUE(IniFile(path).KeyExists("Global", "FirstLaunch"));
}

TEST(Config, TheEnvironmentChoosesTheFolder) {
  TempDir dir;
  ASSERT_EQ(setenv("VU3D_CONFIG_DIR", dir.Path().c_str(), 1), 0);
  // A failed EXPECT does not leave the test, so the variable is still unset below and cannot leak
  // into later tests of this process.
  EXPECT_EQ(Config::DefaultConfigFile(), dir.File("RenderingConfig.ini"));
  unsetenv("VU3D_CONFIG_DIR");
  // Without the variable the folder depends on the machine, so only the file name is compared.
  EXPECT_EQ(FileSystem::FileName(Config::DefaultConfigFile()), "RenderingConfig.ini");
}

}  // namespace
