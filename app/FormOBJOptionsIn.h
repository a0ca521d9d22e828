#pragma once
// The import options dialog, shown before every OBJ import. It keeps no copy
// of the options: it shows the parser's when opened and writes them back on
// OK, so they last from one import to the next.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class TObjParser;

class TFormOBJOptionsIn : public QDialog {
  Q_OBJECT
public:
  TFormOBJOptionsIn(TObjParser* parser, QWidget* parent = nullptr);

  QComboBox* CBVertexListOrder;
  QCheckBox* CBUVreverseV;
  QCheckBox* CBUVreverseU;
  QPushButton* BTok;
  QPushButton* BTcancel;

  // Writes the options into the parser, then closes with the OK result.
  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();

  TObjParser* Parser;
};
