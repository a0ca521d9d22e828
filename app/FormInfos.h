#pragma once
// "Features": what the program is for and what it can do.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TFormInfos : public QDialog {
  Q_OBJECT
public:
  explicit TFormInfos(QWidget* parent = nullptr);

  QPlainTextEdit* MemoInfos;
  QPushButton* BTok;
};
