#include "Commands.h"

namespace cli {
bool LoadObjModel(const std::string&, const ImportOptions&, T3DScene&, Report&, std::string& error) {
  error = "OBJ import is not available yet";
  return false;
}
}  // namespace cli
