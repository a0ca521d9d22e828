#pragma once
// The file list of the pack dialog: full paths of the .q3d files to pack, in
// pack order, with the user's selection. The dialog shows it and calls these
// operations from its toolbar.
#include <functional>
#include <string>
#include <vector>

#include "shell/Dialogs.h"

class TPackList {
public:
  using Ask = std::function<TModalResult(const TMessage&)>;

  // The open dialog that the "Add files to list" button runs.
  static TFileDialog OpenDialogDB();

  // Appends the chosen paths in the order given; a path already listed is
  // added again.
  void AddFiles(const std::vector<std::string>& paths);
  // With at least one entry selected, asks, and on Yes removes the selection.
  void DeleteSelectedFiles(const Ask& ask);
  // Asks, even for an empty list, and on Yes empties it.
  void DeleteAllFiles(const Ask& ask);
  // With exactly one entry selected, not the last (first): swaps it with the
  // next (previous) one; the selection moves with it.
  void Movedownfile();
  void MoveupFile();
  // With two or more entries selected: reverses their order within the
  // positions they occupy; the same positions stay selected.
  void SwapSelectedFiles();

  const std::vector<std::string>& Files() const { return files_; }
  int Count() const { return static_cast<int>(files_.size()); }
  // Positions outside the list are never selected.
  bool Selected(int index) const { return InRange(index) && selected_[index]; }
  void SetSelected(int index, bool selected) {
    if (InRange(index)) selected_[index] = selected;
  }

private:
  bool InRange(int index) const { return index >= 0 && index < Count(); }
  std::vector<int> SelectedPositions() const;
  void MoveSingleSelection(int step);

  std::vector<std::string> files_;
  std::vector<bool> selected_;
};
