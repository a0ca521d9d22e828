// The entry of the Assimp module, which the reader child finds by name.
#include <type_traits>

#include "import/AssimpModule.h"

extern "C" __attribute__((visibility("default"))) bool vu3d_assimp_read_file(const std::string& path,
                                                                             const TImportOptions& options,
                                                                             TMeshRead& read, std::string& error) {
  return AssimpReader::ReadFile(path, options, read, error);
}

static_assert(std::is_same_v<decltype(&vu3d_assimp_read_file), AssimpModule::TReadFile>,
              "the reader child calls the entry by this type");
