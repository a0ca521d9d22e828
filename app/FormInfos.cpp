/*
 * Shows a fixed text in a read-only box above a closing button. The text is compiled in and handed
 * to the box's constructor, so nothing has to be loaded or filled in before the window is shown.
 */
#include "FormInfos.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "FormLayout.h"

namespace {

// Adjacent literals join into one string, so each row needs its own newline at the end; without it
// two rows would run together. The box keeps its default wrapping, so a window narrower than these
// rows breaks them again.
const char* const FeaturesText =
    "VU++ 3D Object Converter is an \"All In One\" tool. Its main purpose is exporting\n"
    "3D objects for the 3D engine of the VU++ SDK on Palm OS handhelds.\n"
    "\n"
    "Please note: the 3D renderer does not implement z-clipping. Faces with vertices\n"
    "outside the projection plane (behind the camera) may be drawn badly. This has no\n"
    "effect on the exports.\n"
    "\n"
    "Features:\n"
    "\n"
    "  - 3D renderer, with colours or bitmaps as textures.\n"
    "  - Import of Wavefront OBJ files, with their MTL material libraries and their\n"
    "    BMP or JPEG textures.\n"
    "  - Saving and loading of the packed P3D format (.p3d).\n"
    "  - Export of the object with its materials to a Palm database compatible with\n"
    "    the StreamFileDB layout of the VU++ SDK.\n"
    "  - Saving of objects to .bin files that can be packed into one Palm database.\n"
    "  - The exported object can be viewed on the handheld with the 3D routine of the\n"
    "    SDK's examples, which draws it exactly as this program does, except for\n"
    "    z-clipping.\n"
    "  - Special Java source export, for 3D applets.\n";

}  // namespace

TFormInfos::TFormInfos(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Features");
  setModal(true);
  resize(640, 420);
  MemoInfos = new QPlainTextEdit(FeaturesText, this);
  MemoInfos->setReadOnly(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MemoInfos, 1);
  BTok = FormLayout::AddCloseButton(*this, *layout, "OK");
}
