#pragma once
// One QApplication for the whole test program, created on first use.
#include <QApplication>

namespace guitest {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace guitest
