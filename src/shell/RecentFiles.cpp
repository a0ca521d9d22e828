/*
 * Keeps the list unique and bounded by looking a name up without case before changing anything.
 */
#include "shell/RecentFiles.h"

#include <algorithm>

#include "platform/FileSystem.h"

bool SameFileNameIgnoringCase(const std::string& a, const std::string& b) {
  // The size test spares the two lower-case copies when the lengths differ.
  return a.size() == b.size() && FileSystem::LowerCase(a) == FileSystem::LowerCase(b);
}

void TRecentFiles::ConfigAddRecentFile(const std::string& fileName, bool atTop) {
  if (fileName.empty()) return;
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const std::string& entry) { return SameFileNameIgnoringCase(entry, fileName); });
  // A name already listed skips this block and moves to the top whatever atTop says.
  if (found == entries_.end()) {
    // Ten entries are cut to nine before the insertion makes them ten again.
    if (entries_.size() >= MaxRecentFiles) entries_.erase(entries_.begin() + (MaxRecentFiles - 1), entries_.end());
    entries_.insert(atTop ? entries_.begin() : entries_.end(), fileName);
    return;
  }
  // The entry keeps its own caption, even where the case differs.
  std::rotate(entries_.begin(), found, found + 1);
}

void TRecentFiles::ConfigRemoveRecentFile(const std::string& fileName) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const std::string& entry) { return SameFileNameIgnoringCase(entry, fileName); });
  if (found != entries_.end()) entries_.erase(found);
}
