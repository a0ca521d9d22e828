#pragma once
// The import options dialog, shown before every model import. It keeps no copy
// of the options: it shows the ones it is given when opened and writes them
// back on OK; the parser keeps them from one import to the next.
#include <QDialog>

#include "shell/Workbench.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

class TFormOBJOptionsIn : public QDialog {
  Q_OBJECT
public:
  explicit TFormOBJOptionsIn(QWidget* parent = nullptr);

  // The options the dialog edits; nothing when none are given.
  TImportOptions* Options = nullptr;

  QComboBox* CBVertexListOrder;
  QCheckBox* CBUVreverseV;
  QCheckBox* CBUVreverseU;
  // 0 keeps as many faces as the scene holds.
  QSpinBox* SEMaxFaces;
  QCheckBox* CBReduce;
  QPushButton* BTok;
  QPushButton* BTcancel;

  // Writes the options back, then closes with the OK result.
  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();
};
