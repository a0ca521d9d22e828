#pragma once
// The report panel as the library's report: one memo line per report line.
#include <QPlainTextEdit>

#include "platform/Report.h"

class TMemoReport : public Report {
public:
  explicit TMemoReport(QPlainTextEdit& memo) : Memo(memo) {}
  using Report::Add;
  // The pane shows every kind alike: the texts say what they are.
  void Add(TLineKind, const std::string& line) override { Memo.appendPlainText(QString::fromStdString(line)); }
  void Clear() override { Memo.clear(); }

private:
  QPlainTextEdit& Memo;
};
