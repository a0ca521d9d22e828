// Writes the application icon for the desktop entry: vu3d-gui-icon FILE.png
#include <QGuiApplication>
#include <QPixmap>

#include "Glyphs.h"

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (argc != 2) return 2;
  return Glyphs::AppIconPixmap(256).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
