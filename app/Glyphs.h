#pragma once
// The program's pictures, painted at start-up: the view-button glyphs under
// their resource names, the icons of the scene tree and of the pack toolbar,
// and the application icon.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace Glyphs {

// "BTROTATE", "BTDEPTH" and "BTFREEZE" are 26 × 26; "BTLOCKCAMLIGHT" holds
// four 20 × 26 states side by side (up, disabled, pressed, held down).
// An unknown name gives a null pixmap.
QPixmap LoadBitmapResource(const QString& name);

// A view-button icon from a glyph strip of `states` images.
QIcon ButtonIcon(const QPixmap& strip, int states);

// Icon `index` (0 … 7) of the scene tree, 16 × 16.
QIcon TreeIcon(int index);
constexpr int TreeIconCount = 8;

enum class ToolPicture { AddFiles, RemoveSelected, InvertOrder, RemoveAll, MoveDown, MoveUp };
QIcon ToolIcon(ToolPicture picture);

QPixmap AppIconPixmap(int size);
QIcon AppIcon();

}  // namespace Glyphs
