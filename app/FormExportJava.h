#pragma once
// Asks for the render class whose methods the generated Java calls name.
// Created once, so the name entered stays for the rest of the run.
#include <QDialog>

class QLineEdit;

class TdlgExportJava : public QDialog {
  Q_OBJECT
public:
  explicit TdlgExportJava(QWidget* parent = nullptr);

  QLineEdit* EditRenderClassName;
};
