#include "FormOBJOptionsIn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "FormLayout.h"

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
  BTok = FormLayout::OkButton(*this, "OK", {280, 144, 75, 25});
  BTcancel = FormLayout::CancelButton(*this, {368, 144, 75, 25});
}

void TFormOBJOptionsIn::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFormOBJOptionsIn::FormShow() {
  if (!Options) return;
  CBVertexListOrder->setCurrentIndex(Options->VertexOrder == 1 ? 0 : 1);
  CBUVreverseV->setChecked(Options->ReverseV);
  CBUVreverseU->setChecked(Options->ReverseU);
}

void TFormOBJOptionsIn::accept() {
  if (Options) {
    Options->VertexOrder = CBVertexListOrder->currentIndex() == 0 ? 1 : 2;
    Options->ReverseV = CBUVreverseV->isChecked();
    Options->ReverseU = CBUVreverseU->isChecked();
  }
  QDialog::accept();
}
