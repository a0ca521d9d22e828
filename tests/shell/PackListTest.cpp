/*
 * Checks the editing of an ordered file list with a selection: adding, swapping, moving and
 * deleting. ListOf builds a list with chosen positions selected, and SelectedOf reads the
 * selection back, so a test can compare order and selection after an operation. The deleting calls
 * ask through a callback, which lets the tests play the user's answer and record the question.
 */
#include <gtest/gtest.h>

#include "shell/PackList.h"

namespace {

using Files = std::vector<std::string>;

// Positions count from 0 and refer to entries already in the list, so the files are added before
// the selection is set.
TPackList ListOf(const Files& files, const std::vector<int>& selected) {
  TPackList list;
  list.AddFiles(files);
  for (int i : selected) list.SetSelected(i, true);
  return list;
}

// Positions come out in ascending order, so expected selections must be written that way too.
std::vector<int> SelectedOf(const TPackList& list) {
  std::vector<int> positions;
  for (int i = 0; i < list.Count(); ++i)
    if (list.Selected(i)) positions.push_back(i);
  return positions;
}

const Files Five{"one", "two", "three", "four", "five"};

TEST(PackList, AddFilesAppendsInTheGivenOrderAndKeepsDuplicates) {
  TPackList list;
  list.AddFiles({"/a.q3d", "/b.q3d"});
  list.AddFiles({"/a.q3d"});
  EXPECT_EQ(list.Files(), (Files{"/a.q3d", "/b.q3d", "/a.q3d"}));
  EXPECT_TRUE(SelectedOf(list).empty());
}

TEST(PackList, SwapSelectedFilesReversesTheSelectionInPlace) {
  // The selected positions hold "two", "three" and "five". Reversing them exchanges the outer two,
  // leaves "three" in the middle, and does not touch the unselected "four" between them.
  TPackList list = ListOf(Five, {1, 2, 4});
  list.SwapSelectedFiles();
  EXPECT_EQ(list.Files(), (Files{"one", "five", "three", "four", "two"}));
  EXPECT_EQ(SelectedOf(list), (std::vector<int>{1, 2, 4}));
}

TEST(PackList, SwapSelectedFilesNeedsTwoEntries) {
  TPackList list = ListOf(Five, {3});
  list.SwapSelectedFiles();
  EXPECT_EQ(list.Files(), Five);
}

struct MoveCase {
  const char* name;
  std::vector<int> selected;
  bool down;
  Files expected;
  std::vector<int> expectedSelection;
};

class PackListMove : public testing::TestWithParam<MoveCase> {};

TEST_P(PackListMove, MovesOneSelectedEntry) {
  const MoveCase& c = GetParam();
  TPackList list = ListOf(Five, c.selected);
  if (c.down)
    list.Movedownfile();
  else
    list.MoveupFile();
  EXPECT_EQ(list.Files(), c.expected);
  EXPECT_EQ(SelectedOf(list), c.expectedSelection);
}

// The selection travels with the moved entry: "two" goes from position 1 to 2 and stays selected.
// At either end of the list, or with any number of selected entries other than one, order and
// selection stay as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackListMove,
    testing::Values(MoveCase{"DownSwapsWithNext", {1}, true, {"one", "three", "two", "four", "five"}, {2}},
                    MoveCase{"UpSwapsWithPrevious", {1}, false, {"two", "one", "three", "four", "five"}, {0}},
                    MoveCase{"DownOnLastDoesNothing", {4}, true, Five, {4}},
                    MoveCase{"UpOnFirstDoesNothing", {0}, false, Five, {0}},
                    MoveCase{"DownWithTwoSelectedDoesNothing", {1, 2}, true, Five, {1, 2}},
                    MoveCase{"UpWithTwoSelectedDoesNothing", {1, 2}, false, Five, {1, 2}},
                    MoveCase{"NothingSelected", {}, true, Five, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackList, DeleteSelectedFilesAsksAndRemovesOnYes) {
  std::vector<TMessage> asked;
  TModalResult answer = TModalResult::No;
  // The lambda holds answer by reference, so changing the variable later changes the reply of this
  // same callback.
  auto ask = [&](const TMessage& m) {
    asked.push_back(m);
    return answer;
  };
  TPackList list = ListOf(Five, {0, 3});
  list.DeleteSelectedFiles(ask);
  EXPECT_EQ(list.Files(), Five);
  answer = TModalResult::Yes;
  list.DeleteSelectedFiles(ask);
  // Positions 0 and 3 are meant as they stood before the deletion: "one" and "four" go, although
  // removing the first shifts the rest down.
  EXPECT_EQ(list.Files(), (Files{"two", "three", "five"}));
  EXPECT_TRUE(SelectedOf(list).empty());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (TMessage{TMessageKind::Question, "Do you want to remove selected files ?",
                                TMessageButtons::YesNo}));
  list.DeleteSelectedFiles(ask);  // nothing selected: no question
  EXPECT_EQ(asked.size(), 2u);
}

TEST(PackList, DeleteAllFilesAsksEvenForAnEmptyList) {
  int questions = 0;
  TMessage last;
  auto yes = [&](const TMessage& m) {
    ++questions;
    last = m;
    return TModalResult::Yes;
  };
  TPackList list = ListOf(Five, {2});
  // This refusal comes from its own lambda, so it does not add to the questions counted below.
  list.DeleteAllFiles([](const TMessage&) { return TModalResult::No; });
  EXPECT_EQ(list.Count(), 5);
  list.DeleteAllFiles(yes);
  EXPECT_EQ(list.Count(), 0);
  list.DeleteAllFiles(yes);
  // One question for the full list and one for the list already emptied, unlike
  // DeleteSelectedFiles, which stays silent when it has nothing to remove.
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(last, (TMessage{TMessageKind::Question, "Do you want to remove all files from list?",
                            TMessageButtons::YesNo}));
}

}  // namespace
