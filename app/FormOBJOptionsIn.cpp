/*
 * Edits import options through a pointer set before the dialog is shown. Showing copies the
 * options into the controls, and accepting copies them back; cancelling leaves them untouched.
 * Without options both copies are skipped.
 */
#include "FormOBJOptionsIn.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "FormLayout.h"
#include "scene/Structure3D.h"

using FormLayout::Place;

TFormOBJOptionsIn::TFormOBJOptionsIn(QWidget* parent) : QDialog(parent) {
  FormLayout::FixedDialog(*this, "WAVEFRONT (OBJ) Format Importation Options", 461, 182);
  FormLayout::Bevel(this, {8, 8, 217, 97});
  Place<QLabel>(this, {24, 16, 190, 20}, "Vertex list order:");
  CBVertexListOrder = Place<QComboBox>(this, {24, 48, 193, 24});
  CBVertexListOrder->addItems({"ClockWise", "Counter ClockWise"});
  FormLayout::Bevel(this, {240, 8, 201, 97});
  Place<QLabel>(this, {248, 16, 185, 20}, "Texture coordinates:");
  CBUVreverseV = Place<QCheckBox>(this, {248, 48, 185, 20}, "Reverse V (recommanded)");
  CBUVreverseU = Place<QCheckBox>(this, {248, 72, 185, 20}, "Reverse U");
  Place<QLabel>(this, {16, 116, 72, 20}, "Max faces:");
  SEMaxFaces = Place<QSpinBox>(this, {88, 114, 129, 24});
  SEMaxFaces->setRange(0, MaxElements);
  // Shown in place of the number at the range's minimum, 0.
  SEMaxFaces->setSpecialValueText("Scene capacity");
  CBReduce = Place<QCheckBox>(this, {240, 116, 201, 20}, "Reduce models over capacity");
  BTok = FormLayout::OkButton(*this, "OK", {280, 144, 75, 25});
  BTcancel = FormLayout::CancelButton(*this, {368, 144, 75, 25});
}

void TFormOBJOptionsIn::showEvent(QShowEvent* event) {
  // Filling on each show discards what a cancelled run left in the controls.
  FormShow();
  QDialog::showEvent(event);
}

void TFormOBJOptionsIn::FormShow() {
  if (!Options) return;
  // Any order other than 1 selects the second entry, and accept() writes that back as 2.
  CBVertexListOrder->setCurrentIndex(Options->VertexOrder == 1 ? 0 : 1);
  CBUVreverseV->setChecked(Options->ReverseV);
  CBUVreverseU->setChecked(Options->ReverseU);
  // Clamped while still 64 bits wide, so a count too large for int ends at MaxElements instead of
  // being cut; a negative one becomes 0.
  SEMaxFaces->setValue(static_cast<int>(std::clamp<int64_t>(Options->MaxFaces, 0, MaxElements)));
  CBReduce->setChecked(Options->Reduce);
}

void TFormOBJOptionsIn::accept() {
  if (Options) {
    Options->VertexOrder = CBVertexListOrder->currentIndex() == 0 ? 1 : 2;
    Options->ReverseV = CBUVreverseV->isChecked();
    Options->ReverseU = CBUVreverseU->isChecked();
    Options->MaxFaces = SEMaxFaces->value();
    Options->Reduce = CBReduce->isChecked();
  }
  QDialog::accept();
}
