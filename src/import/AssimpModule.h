#pragma once
// The Assimp reader as a module of its own, libvu3d_assimp.so, built beside
// the command-line program. Only its hidden reader mode opens it: every
// other process, whatever it reads, starts without loading Assimp.
#include <string>

#include "import/AssimpReader.h"
#include "import/ImportOptions.h"

namespace AssimpModule {

constexpr const char* FileName = "libvu3d_assimp.so";
// The module's one entry, an AssimpReader::ReadFile with C linkage.
constexpr const char* ReadFileSymbol = "vu3d_assimp_read_file";
using TReadFile = bool (*)(const std::string& path, const TImportOptions& options, TMeshRead& read,
                           std::string& error);

// The module beside the running program, or where an installed program
// keeps it; the first when neither exists.
std::string Path();

// AssimpReader::ReadFile of the module, which the first call opens. A module
// that cannot be opened fails every read with one line naming it.
bool ReadFile(const std::string& path, const TImportOptions& options, TMeshRead& read, std::string& error);

}  // namespace AssimpModule
