#include "Commands.h"

namespace cli {
bool LoadPackedModel(const std::string&, T3DScene&, Report&, std::string& error) {
  error = ".p3d import is not available yet";
  return false;
}
}  // namespace cli
