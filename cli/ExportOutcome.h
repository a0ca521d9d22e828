#pragma once
// How `convert` and `pack` end an export: the report lines, then the
// result on standard output, or on standard error the failure with the
// reasons the report and the file system give.
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "export/ZO3VStreamDB.h"

namespace cli {

inline bool IsReason(const std::string& line) {
  return line.starts_with("Processus aborted: ") || line.starts_with("ERROR: ");
}

inline int FinishExport(bool done, const TQV3DStreamDB& exporter, const std::vector<std::string>& lines,
                        const std::string& success, const std::string& failure) {
  PrintReport(lines);
  if (done) {
    if (!Quiet()) std::cout << success << '\n';
    return 0;
  }
  std::cerr << failure << '\n';
  for (const std::string& line : lines)
    if (IsReason(line)) std::cerr << line << '\n';
  if (!exporter.ErrorMessage.empty()) std::cerr << exporter.ErrorMessage << '\n';
  return 1;
}

}  // namespace cli
