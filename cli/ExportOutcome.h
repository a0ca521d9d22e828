#pragma once
// How `convert` and `pack` end a failed export: after the flow's failure
// message, the reasons that the report and the file system give, on
// standard error.
#include <iostream>
#include <string>

#include "Session.h"
#include "export/ZO3VStreamDB.h"

namespace cli {

inline bool IsReason(const std::string& line) {
  return line.starts_with("Processus aborted: ") || line.starts_with("ERROR: ");
}

inline void PrintExportFailure(Session& session) {
  for (const std::string& line : session.ReportLines())
    if (IsReason(line)) std::cerr << line << '\n';
  const std::string& error = session.Bench().Exporter().ErrorMessage;
  if (!error.empty()) std::cerr << error << '\n';
}

}  // namespace cli
