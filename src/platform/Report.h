#pragma once
// Where parsers, the optimizer and the exporters write their report lines.
// Each line carries its kind, so that a front end routes it (a terminal's
// standard error, a message box's icon) without reading its text.
#include <string>
#include <vector>

enum class TLineKind { Report, Information, Warning, Error, Question };

class Report {
public:
  virtual ~Report() = default;
  void Add(const std::string& line) { Add(TLineKind::Report, line); }
  virtual void Add(TLineKind kind, const std::string& line) = 0;
  virtual void Clear() = 0;
};

class VectorReport : public Report {
public:
  using Report::Add;
  void Add(TLineKind kind, const std::string& line) override {
    Lines.push_back(line);
    Kinds.push_back(kind);
  }
  void Clear() override {
    Lines.clear();
    Kinds.clear();
  }
  // The texts of one kind, in their order.
  std::vector<std::string> LinesOf(TLineKind kind) const {
    std::vector<std::string> texts;
    for (size_t i = 0; i < Lines.size(); ++i)
      if (Kinds[i] == kind) texts.push_back(Lines[i]);
    return texts;
  }
  // Lines[i] is of kind Kinds[i].
  std::vector<std::string> Lines;
  std::vector<TLineKind> Kinds;
};

// Passes every line on and keeps the errors among them, so that a command
// can say in its message box why it failed.
class ErrorCollector : public Report {
public:
  explicit ErrorCollector(Report& target) : target_(target) {}
  using Report::Add;
  void Add(TLineKind kind, const std::string& line) override {
    if (kind == TLineKind::Error) Errors.push_back(line);
    target_.Add(kind, line);
  }
  void Clear() override {
    Errors.clear();
    target_.Clear();
  }
  std::vector<std::string> Errors;

private:
  Report& target_;
};
