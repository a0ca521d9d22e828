/*
 * Exercises the list of recent files: entries added at the top or at the end, the limit of ten,
 * removal, and the name comparison beneath them, which ignores case for ASCII letters. The tests
 * that need a list build a fresh one, so the result depends just on the calls made inside the
 * test.
 */
#include <gtest/gtest.h>

#include "shell/RecentFiles.h"

namespace {

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("/models/file" + std::to_string(i) + ".obj");
  return names;
}

TEST(RecentFiles, NewFilesGoOnTopAndTheEleventhDropsTheOldest) {
  TRecentFiles recent;
  // Adding file0 to file10 on top leaves file10 first. The limit pushes out file0, so file1 ends
  // up last.
  for (const auto& name : Numbered(11)) recent.ConfigAddRecentFile(name, true);
  ASSERT_EQ(recent.Entries().size(), 10u);
  EXPECT_EQ(recent.Entries().front(), "/models/file10.obj");
  EXPECT_EQ(recent.Entries().back(), "/models/file1.obj");
}

TEST(RecentFiles, AppendingToAFullListDropsTheLastEntryFirst) {
  TRecentFiles recent;
  for (const auto& name : Numbered(10)) recent.ConfigAddRecentFile(name, false);
  // The full list runs from file0 to file9. Here file9 gives way, which leaves file8 at index 8
  // and the new name at index 9.
  recent.ConfigAddRecentFile("/models/extra.obj", false);
  ASSERT_EQ(recent.Entries().size(), 10u);
  EXPECT_EQ(recent.Entries()[8], "/models/file8.obj");
  EXPECT_EQ(recent.Entries()[9], "/models/extra.obj");
}

TEST(RecentFiles, AKnownFileMovesToTheTopKeepingItsOldCaption) {
  TRecentFiles recent;
  for (const char* name : {"d:\\models\\cube.obj", "b.obj", "a.obj"}) recent.ConfigAddRecentFile(name, true);
  ASSERT_EQ(recent.Entries()[2], "d:\\models\\cube.obj");
  recent.ConfigAddRecentFile("D:\\Models\\Cube.obj", true);
  EXPECT_EQ(recent.Entries(), (std::vector<std::string>{"d:\\models\\cube.obj", "a.obj", "b.obj"}));
  recent.ConfigAddRecentFile("D:\\MODELS\\CUBE.OBJ", false);  // already on top: nothing changes
  EXPECT_EQ(recent.Entries().front(), "d:\\models\\cube.obj");
  EXPECT_EQ(recent.Entries().size(), 3u);
}

TEST(RecentFiles, EmptyNamesAddNothing) {
  TRecentFiles recent;
  recent.ConfigAddRecentFile("", true);
  EXPECT_TRUE(recent.Entries().empty());
}

TEST(RecentFiles, RemoveIgnoresCaseAndUnknownNames) {
  TRecentFiles recent;
  recent.ConfigAddRecentFile("/a/One.obj", false);
  recent.ConfigAddRecentFile("/a/two.obj", false);
  recent.ConfigRemoveRecentFile("/a/missing.obj");
  EXPECT_EQ(recent.Entries().size(), 2u);
  recent.ConfigRemoveRecentFile("/A/ONE.OBJ");
  EXPECT_EQ(recent.Entries(), std::vector<std::string>{"/a/two.obj"});
}

TEST(RecentFiles, CaseIsIgnoredForLettersAToZOnly) {
  EXPECT_TRUE(SameFileNameIgnoringCase("/Models/CUBE.obj", "/models/cube.OBJ"));
  // The second bytes, 0x89 and 0xA9, differ by 0x20 just as ASCII cases do, so folding that bit in
  // any byte would wrongly match them.
  EXPECT_FALSE(SameFileNameIgnoringCase("/m/\xC3\x89.obj", "/m/\xC3\xA9.obj"));  // É and é stay different
  EXPECT_FALSE(SameFileNameIgnoringCase("/m/a.obj", "/m/a.obj "));
}

}  // namespace
