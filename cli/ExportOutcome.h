#pragma once
// How `convert` and `pack` end a failed export: the report's errors are out
// already, on standard error; the file system's reason follows them.
#include <iostream>
#include <string>

#include "Session.h"
#include "export/ZO3VStreamDB.h"

namespace cli {

inline void PrintExportFailure(Session& session) {
  const std::string& error = session.Bench().Exporter().ErrorMessage;
  if (!error.empty()) std::cerr << error << '\n';
}

}  // namespace cli
