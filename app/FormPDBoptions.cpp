/*
 * Holds the settings of an export in its controls, for several exports in turn. Setup adapts the
 * window to one export and clears the file name, so it has to run before ShowSettings, or the name
 * just shown is lost. Accepting only closes the dialog: the caller must then call StoreSettings to
 * get the values.
 */
#include "FormPDBoptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "FormLayout.h"
#include "UserPrompts.h"

using FormLayout::Place;

TFrmPDBOptions::TFrmPDBOptions(UserPrompts& prompts, QWidget* parent) : QDialog(parent), Prompts(prompts) {
  FormLayout::FixedDialog(*this, "PDB Options", 416, 329);
  FormLayout::Bevel(this, {8, 8, 400, 140});
  Place<QLabel>(this, {20, 16, 200, 20}, "File Name");
  EditFileName = Place<QLineEdit>(this, {20, 38, 338, 24});
  BTfileDB = Place<QPushButton>(this, {364, 38, 32, 24}, "...");
  Place<QLabel>(this, {20, 76, 60, 24}, "Creator");
  EditCreator = Place<QLineEdit>(this, {84, 76, 80, 24}, "ZZZZ");
  CBSetBackUp = Place<QCheckBox>(this, {196, 78, 200, 20}, "Set backup bit");
  Place<QLabel>(this, {20, 110, 60, 24}, "Type");
  EditType = Place<QLineEdit>(this, {84, 110, 80, 24}, "strm");
  CBSetBundle = Place<QCheckBox>(this, {196, 112, 200, 20}, "Set bundle bit");
  // Palm OS creator and type codes have four characters. The limit stops longer input only; a
  // shorter code is stored as typed.
  EditCreator->setMaxLength(4);
  EditType->setMaxLength(4);

  FormLayout::Bevel(this, {8, 156, 400, 124});
  CBOptimize = Place<QCheckBox>(this, {20, 164, 170, 20}, "Size optimization");
  Place<QLabel>(this, {196, 166, 136, 20}, "Largest texture side:");
  SEMaxTexture = Place<QSpinBox>(this, {336, 162, 60, 24});
  SEMaxTexture->setRange(0, MaxTextureSide);
  // Replaces the number when the value is 0, the minimum of the range.
  SEMaxTexture->setSpecialValueText("any");
  CBForceEvenDimensions = Place<QCheckBox>(this, {20, 188, 376, 20}, "Force texture dimensions as even");
  CBPixPerUnit = Place<QCheckBox>(this, {20, 214, 200, 20}, "Export pixel per unit:");
  SEPixelPerUnit = Place<QSpinBox>(this, {224, 212, 80, 24});
  SEPixelPerUnit->setRange(1, 256);
  SEPixelPerUnit->setValue(1);
  EditObjectName = Place<QLineEdit>(this, {20, 246, 376, 24});
  EditObjectName->setMaxLength(200);
  EditObjectName->setPlaceholderText("Object name");

  BTOK = FormLayout::OkButton(*this, "OK", {240, 292, 75, 25});
  BTcancel = FormLayout::CancelButton(*this, {328, 292, 75, 25});
  connect(BTfileDB, &QPushButton::clicked, this, &TFrmPDBOptions::BTfileDBClick);
  // The clicked signal comes from the user's action and not from setChecked, so ShowSettings has
  // to set the spin box's enabled state itself.
  connect(CBPixPerUnit, &QCheckBox::clicked, this, &TFrmPDBOptions::CBPixPerUnitClick);
}

void TFrmPDBOptions::Setup(const TExportDialogSetup& setup) {
  setWindowTitle(QString::fromStdString(setup.Caption));
  SaveDialogPDB = setup.SaveDialog;
  EditFileName->clear();
  EnablePalmFields(setup.PalmFieldsEnabled);
}

void TFrmPDBOptions::EnablePalmFields(bool enabled) {
  // The list type is spelled out because the pointers are of different widget classes, from which
  // the loop could not deduce one.
  for (QWidget* control : std::initializer_list<QWidget*>{EditType, EditCreator, CBSetBundle, CBSetBackUp})
    control->setEnabled(enabled);
}

void TFrmPDBOptions::ShowSettings(const TQVConvInfo& settings) {
  EditFileName->setText(QString::fromStdString(settings.FileName));
  EditType->setText(QString::fromStdString(settings.DBType));
  EditCreator->setText(QString::fromStdString(settings.DBCreator));
  CBSetBundle->setChecked(settings.SetBundle);
  CBSetBackUp->setChecked(settings.SetBackup);
  CBForceEvenDimensions->setChecked(settings.ForceEvenDimensions);
  CBPixPerUnit->setChecked(settings.ExportPixelPerUnit);
  // The spin box forces values into its range of 1 to 256: a setting of 0 shows as 1, and
  // StoreSettings then returns 1.
  SEPixelPerUnit->setValue(settings.PixelPerUnit);
  SEPixelPerUnit->setEnabled(settings.ExportPixelPerUnit);
  CBOptimize->setChecked(settings.SizeOptimization);
  // Limited in the same way, here to MaxTextureSide: 6000 would show, and be stored back, as 5000.
  SEMaxTexture->setValue(settings.MaxTexture);
  EditObjectName->setText(QString::fromStdString(settings.ObjectName));
}

void TFrmPDBOptions::StoreSettings(TQVConvInfo& settings) const {
  settings.FileName = EditFileName->text().toStdString();
  settings.DBType = EditType->text().toStdString();
  settings.DBCreator = EditCreator->text().toStdString();
  settings.SetBundle = CBSetBundle->isChecked();
  settings.SetBackup = CBSetBackUp->isChecked();
  settings.ForceEvenDimensions = CBForceEvenDimensions->isChecked();
  settings.ExportPixelPerUnit = CBPixPerUnit->isChecked();
  // Stored even when the check box is off, so the number is still there when the option is
  // switched on again.
  settings.PixelPerUnit = SEPixelPerUnit->value();
  settings.ObjectName = EditObjectName->text().toStdString();
  settings.SizeOptimization = CBOptimize->isChecked();
  settings.MaxTexture = SEMaxTexture->value();
}

// Uses the save dialog kept by the last Setup, so the prompt fits the current export.
void TFrmPDBOptions::BTfileDBClick() { Prompts.ChooseFileName(this, SaveDialogPDB, *EditFileName); }

void TFrmPDBOptions::CBPixPerUnitClick() { SEPixelPerUnit->setEnabled(CBPixPerUnit->isChecked()); }
