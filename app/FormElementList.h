#pragma once
// Lists the coordinate arrays and the faces' index lists of the scene.
#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

class TFormElementList : public QDialog {
  Q_OBJECT
public:
  explicit TFormElementList(QWidget* parent = nullptr);

  void ShowLines(const std::vector<std::string>& lines);

  QPlainTextEdit* MemoList;
  QPushButton* BTclose;
};
