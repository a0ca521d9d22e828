#pragma once
// Where parsers, the optimizer and the exporters write their report lines.
#include <string>
#include <vector>

class Report {
public:
  virtual ~Report() = default;
  virtual void Add(const std::string& line) = 0;
  virtual void Clear() = 0;
};

class VectorReport : public Report {
public:
  void Add(const std::string& line) override { Lines.push_back(line); }
  void Clear() override { Lines.clear(); }
  std::vector<std::string> Lines;
};
