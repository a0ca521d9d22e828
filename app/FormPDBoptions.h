#pragma once
// The options dialog of the three single-object exports. Each export sets its
// caption, its file filter and which Palm fields apply, then shows the
// settings kept from the last export.
#include <QDialog>

#include "shell/Workbench.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class UserPrompts;

class TFrmPDBOptions : public QDialog {
  Q_OBJECT
public:
  // Wider textures cannot be written: their rows exceed the bitmap
  // converter's buffer.
  static constexpr int MaxTextureSide = 5000;

  TFrmPDBOptions(UserPrompts& prompts, QWidget* parent = nullptr);

  // Caption, save dialog and Palm fields of one export; the file name starts
  // empty.
  void Setup(const TExportDialogSetup& setup);
  // The type, creator and bit controls apply to the Palm target only.
  void EnablePalmFields(bool enabled);
  void ShowSettings(const TQVConvInfo& settings);
  // Every control is read back, the disabled ones too.
  void StoreSettings(TQVConvInfo& settings) const;

  void BTfileDBClick();
  void CBPixPerUnitClick();

  QLineEdit* EditFileName;
  QPushButton* BTfileDB;
  QLineEdit* EditCreator;
  QLineEdit* EditType;
  QCheckBox* CBSetBackUp;
  QCheckBox* CBSetBundle;
  QCheckBox* CBOptimize;
  // Largest side of an exported texture in pixels; 0 ("any") keeps them.
  QSpinBox* SEMaxTexture;
  QCheckBox* CBForceEvenDimensions;
  QCheckBox* CBPixPerUnit;
  QSpinBox* SEPixelPerUnit;
  QLineEdit* EditObjectName;
  QPushButton* BTOK;
  QPushButton* BTcancel;
  // Its filter is set by each export.
  TFileDialog SaveDialogPDB{TFileDialogKind::Save, "", "", false, true};

private:
  UserPrompts& Prompts;
};
