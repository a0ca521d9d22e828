/*
 * Lays out a fixed-size dialog that only collects a name: the text stays unchecked in the public
 * edit field, whether the dialog is accepted or rejected.
 */
#include "FormExportJava.h"

#include <QLabel>
#include <QLineEdit>

#include "FormLayout.h"

using FormLayout::Place;

TdlgExportJava::TdlgExportJava(QWidget* parent) : QDialog(parent) {
  FormLayout::FixedDialog(*this, "Java exportation options", 440, 120);
  Place<QLabel>(this, {12, 12, 416, 20}, "3D Render class name (nothing if included inside 3D Render class):");
  EditRenderClassName = Place<QLineEdit>(this, {12, 40, 416, 24});
  FormLayout::OkButton(*this, "OK", {266, 84, 75, 25});
  FormLayout::CancelButton(*this, {353, 84, 75, 25});
}
