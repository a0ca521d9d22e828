/*
 * Keeps the paths and their selection flags in two parallel vectors, so a method that changes the
 * length of one brings the other to the same size. The moves and the swap work from the ascending
 * positions that SelectedPositions gathers. The two deletions change nothing until the callback
 * answers Yes.
 */
#include "shell/PackList.h"

#include <utility>

#include "shell/FormatTable.h"

TFileDialog TPackList::OpenDialogDB() {
  return {TFileDialogKind::Open, "", FormatTable::DialogFilter(TFormatKind::ObjectStream, TFormat::SingleObject), true,
          false};
}

void TPackList::AddFiles(const std::vector<std::string>& paths) {
  files_.insert(files_.end(), paths.begin(), paths.end());
  // Added entries start unselected; the flags already there keep their values.
  selected_.resize(files_.size(), false);
}

std::vector<int> TPackList::SelectedPositions() const {
  std::vector<int> positions;
  for (int i = 0; i < Count(); ++i)
    if (selected_[i]) positions.push_back(i);
  return positions;
}

void TPackList::DeleteSelectedFiles(const Ask& ask) {
  if (SelectedPositions().empty()) return;
  if (ask({TMessageKind::Question, "Do you want to remove selected files ?", TMessageButtons::YesNo}) !=
      TModalResult::Yes)
    return;
  std::vector<std::string> kept;
  for (int i = 0; i < Count(); ++i)
    if (!selected_[i]) kept.push_back(std::move(files_[i]));
  files_ = std::move(kept);
  selected_.assign(files_.size(), false);
}

void TPackList::DeleteAllFiles(const Ask& ask) {
  if (ask({TMessageKind::Question, "Do you want to remove all files from list?", TMessageButtons::YesNo}) !=
      TModalResult::Yes)
    return;
  files_.clear();
  selected_.clear();
}

void TPackList::MoveSingleSelection(int step) {
  const std::vector<int> positions = SelectedPositions();
  if (positions.size() != 1) return;
  const int from = positions.front(), to = from + step;
  if (to < 0 || to >= Count()) return;
  std::swap(files_[from], files_[to]);
  selected_[from] = false;
  selected_[to] = true;
}

void TPackList::Movedownfile() { MoveSingleSelection(+1); }

void TPackList::MoveupFile() { MoveSingleSelection(-1); }

void TPackList::SwapSelectedFiles() {
  const std::vector<int> positions = SelectedPositions();
  if (positions.size() < 2) return;
  // Works inwards from both ends: with positions 1, 4 and 6 selected, files 1 and 6 trade places
  // and 4, the middle one, stays. The flags belong to positions, so they need no change.
  for (size_t a = 0, b = positions.size() - 1; a < b; ++a, --b) std::swap(files_[positions[a]], files_[positions[b]]);
}
