#pragma once
// How a writer names the file it writes. A name typed in the window's save
// dialog gets the extension of what is written; the command line's -o names
// the file exactly, whatever its extension.
#include <string>

#include "platform/FileSystem.h"

enum class TOutputName { TargetExtension, AsGiven };

inline std::string OutputPath(const std::string& name, const char* extension, TOutputName naming) {
  return naming == TOutputName::AsGiven ? name : FileSystem::ChangeFileExt(name, extension);
}
