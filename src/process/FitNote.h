#pragma once
// One line a fitting step has for the user: a report of what it did, or a
// warning where it changed what the user made.
#include <string>

struct TFitNote {
  enum TKind { Report, Warning };
  TKind Kind = Report;
  std::string Text;
  bool operator==(const TFitNote&) const = default;
};
