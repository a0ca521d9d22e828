#pragma once
// The "Recent files" submenu as a list: full paths, most recent first, at most
// ten, no two equal when compared without the case of the letters A-Z.
#include <string>
#include <vector>

constexpr int MaxRecentFiles = 10;

class TRecentFiles {
public:
  // An empty name adds nothing. A name already listed moves to the top and
  // keeps the caption it had; a new one goes to the top (AtTop) or the end,
  // dropping the last entry when the list is full.
  void ConfigAddRecentFile(const std::string& fileName, bool atTop);
  // Removes the first entry equal to the name; nothing when none is.
  void ConfigRemoveRecentFile(const std::string& fileName);
  void Clear() { entries_.clear(); }

  const std::vector<std::string>& Entries() const { return entries_; }

private:
  std::vector<std::string> entries_;
};

// Equality of two paths without the case of the letters A-Z (other bytes,
// such as those of UTF-8 names, must match exactly).
bool SameFileNameIgnoringCase(const std::string& a, const std::string& b);
