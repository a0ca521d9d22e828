#include "import/AssimpModule.h"

#include <dlfcn.h>

#include "platform/FileSystem.h"

namespace AssimpModule {
namespace {

// Where the build puts the module, then where an installation does.
constexpr const char* Folders[] = {"", "../lib/vu3d/"};

struct TOpened {
  TReadFile Read = nullptr;
  std::string Problem;
};

// Opened once and never closed: the meshes it reads own memory and code of
// the module for as long as the process lives.
TOpened Open() {
  const std::string path = Path();
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* problem = module ? nullptr : ::dlerror();
  void* entry = module ? ::dlsym(module, ReadFileSymbol) : nullptr;
  if (module && !entry) problem = ::dlerror();
  if (!entry) return {nullptr, "the Assimp module " + path + " cannot be used (" + (problem ? problem : "") + ")"};
  return {reinterpret_cast<TReadFile>(entry), {}};
}

}  // namespace

std::string Path() {
  const std::string dir = FileSystem::ExecutableDir();
  for (const char* folder : Folders)
    if (FileSystem::FileExists(dir + folder + FileName)) return dir + folder + FileName;
  return dir + Folders[0] + FileName;
}

bool ReadFile(const std::string& path, const TImportOptions& options, TMeshRead& read, std::string& error) {
  static const TOpened opened = Open();
  if (opened.Read) return opened.Read(path, options, read, error);
  error = AssimpReader::ReadError(path, opened.Problem);
  return false;
}

}  // namespace AssimpModule
