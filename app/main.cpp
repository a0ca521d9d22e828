// Program entry of the desktop program.
#include <QApplication>

#include "MainForm.h"
#include "UserPrompts.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("VU++ 3D Object Converter");
  UserPrompts prompts;
  TMainForm mainForm(prompts);
  mainForm.showMaximized();
  return app.exec();
}
