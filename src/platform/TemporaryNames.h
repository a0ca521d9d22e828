#pragma once
// Temporary names that the writers give their files before the final
// rename. A process ended by SIGINT or SIGTERM removes the ones alive at
// that moment, so an interrupted write leaves nothing beside its target.
#include <string>

namespace TemporaryNames {

// One name held for as long as this lives. A staging folder holds files
// named 1 … Parts(); they are removed with it.
class TName {
public:
  TName() = default;
  ~TName() { Release(); }
  TName(const TName&) = delete;
  TName& operator=(const TName&) = delete;

  // Registers the name of a file, or of a folder of numbered files.
  void Hold(const std::string& path, bool folder);
  // The staging folder holds files 1 … count.
  void SetParts(int count);
  // The name is the final file's now, or gone: no longer removed.
  void Release();

private:
  int slot_ = -1;
};

// ".NAME.XXXXXX" in NAME's folder, cut to fit the 255 bytes that a name may
// hold; the Xs are random letters and digits.
std::string Beside(const std::string& path);

}  // namespace TemporaryNames
