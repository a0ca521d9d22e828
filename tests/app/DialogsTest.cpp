// The secondary windows on their own: what they show and what they store.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolBar>

#include "FormAbout.h"
#include "FormExportJava.h"
#include "FormInfos.h"
#include "FormOBJOptionsIn.h"
#include "FormPDBoptions.h"
#include "FormPackAsPDB.h"
#include "TestPrompts.h"
#include "shell/PackList.h"

using guitest::TestPrompts;

// The filter string alternates descriptions and patterns, separated by bars, and each pair gives
// one Qt entry. A description without its pattern gets it appended in brackets, so "Text
// file|*.txt" becomes "Text file (*.txt)"; one that already ends in it, such as "Palm Database
// (*.pdb)|*.pdb", stays as it is.
TEST(FileFilters, DescriptionsCarryTheirPatternOnce) {
  struct Case {
    std::string filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"3D OBJ (WaveFront)|*.obj|Text file|*.txt", {"3D OBJ (WaveFront) (*.obj)", "Text file (*.txt)"}},
      {"Palm Database (*.pdb)|*.pdb", {"Palm Database (*.pdb)"}},
      {"Windows Bitmap (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg", {"Windows Bitmap (*.bmp)", "JPEG (*.jpg)"}},
      {"Packed 3D object file|*.p3d", {"Packed 3D object file (*.p3d)"}},
      {"Binary file (*.bin)|*.bin|Q3D file (*.q3d)|*.q3d|All files|*.*",
       {"Binary file (*.bin)", "Q3D file (*.q3d)", "All files (*.*)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;
}

// The dialog works on options the caller owns, through the Options pointer: showing it fills the
// controls from them and accept() writes the controls back. The pointer therefore has to be set
// before show().
TEST(ImportOptionsDialog, ShowsTheOptionsAndWritesThemBackOnOk) {
  TImportOptions options;
  TFormOBJOptionsIn dialog;
  dialog.Options = &options;
  EXPECT_EQ(dialog.windowTitle(), "WAVEFRONT (OBJ) Format Importation Options");
  EXPECT_EQ(dialog.size(), QSize(461, 182));
  dialog.show();
  EXPECT_EQ(dialog.CBVertexListOrder->currentText(), "Counter ClockWise");
  EXPECT_TRUE(dialog.CBUVreverseV->isChecked());
  EXPECT_FALSE(dialog.CBUVreverseU->isChecked());

  // Each control is moved away from its default, so a field that accept() failed to write would
  // keep its old value and be noticed. Entry 0, "ClockWise", is stored as 1, while the default 2
  // shows as "Counter ClockWise".
  dialog.CBVertexListOrder->setCurrentIndex(0);
  dialog.CBUVreverseV->setChecked(false);
  dialog.CBUVreverseU->setChecked(true);
  dialog.accept();
  EXPECT_EQ(options.VertexOrder, 1);
  EXPECT_FALSE(options.ReverseV);
  EXPECT_TRUE(options.ReverseU);

  // The next import shows the options chosen last.
  dialog.show();
  EXPECT_EQ(dialog.CBVertexListOrder->currentText(), "ClockWise");
  EXPECT_FALSE(dialog.CBUVreverseV->isChecked());
  dialog.hide();
}

// The controls are edited before reject(), so the defaults 2 and true survive only if edits stay
// in the controls until OK.
TEST(ImportOptionsDialog, CancelLeavesTheOptionsAlone) {
  TImportOptions options;
  TFormOBJOptionsIn dialog;
  dialog.Options = &options;
  dialog.show();
  dialog.CBVertexListOrder->setCurrentIndex(0);
  dialog.CBUVreverseV->setChecked(false);
  dialog.reject();
  EXPECT_EQ(options.VertexOrder, 2);
  EXPECT_TRUE(options.ReverseV);
}

// ShowSettings and StoreSettings are called directly, without opening the dialog: one copies the
// settings into the controls, the other reads the controls back into the structure it is given.
TEST(PDBOptionsDialog, ShowsAndStoresEverySetting) {
  TestPrompts prompts;
  TFrmPDBOptions dialog(prompts);
  EXPECT_EQ(dialog.size(), QSize(416, 329));
  TQVConvInfo start = InitialConvInfo();
  dialog.ShowSettings(start);
  EXPECT_EQ(dialog.EditType->text(), "strm");
  EXPECT_EQ(dialog.EditCreator->text(), "ZZZZ");
  EXPECT_FALSE(dialog.CBSetBackUp->isChecked());
  EXPECT_FALSE(dialog.CBSetBundle->isChecked());
  EXPECT_TRUE(dialog.CBOptimize->isChecked());
  EXPECT_TRUE(dialog.CBForceEvenDimensions->isChecked());
  EXPECT_TRUE(dialog.CBPixPerUnit->isChecked());
  EXPECT_EQ(dialog.SEPixelPerUnit->value(), 10);
  // The spin box shows a word instead of a number for the initial setting, so its text is compared
  // here and not its value.
  EXPECT_EQ(dialog.SEMaxTexture->text(), "any");

  // Unticking "Export pixel per unit:" disables the value but keeps it.
  dialog.CBPixPerUnit->click();
  EXPECT_FALSE(dialog.SEPixelPerUnit->isEnabled());
  // This is the state for a target other than a Palm database, where type, creator and the two bit
  // boxes do not apply.
  dialog.EnablePalmFields(false);
  dialog.EditFileName->setText("/tmp/model.pdb");
  dialog.EditObjectName->setText("tower");
  dialog.SEMaxTexture->setValue(256);
  TQVConvInfo stored = start;
  dialog.StoreSettings(stored);
  EXPECT_EQ(stored.MaxTexture, 256);
  EXPECT_FALSE(stored.ExportPixelPerUnit);
  EXPECT_EQ(stored.PixelPerUnit, 10);
  EXPECT_EQ(stored.DBType, "strm");  // greyed out, still read back
  EXPECT_EQ(stored.FileName, "/tmp/model.pdb");
  EXPECT_EQ(stored.ObjectName, "tower");
  // A Palm creator is a four-character code, so the field accepts no more than 4.
  EXPECT_EQ(dialog.EditCreator->maxLength(), 4);
  EXPECT_EQ(dialog.EditObjectName->maxLength(), 200);
  EXPECT_EQ(dialog.SEPixelPerUnit->maximum(), 256);
}

// The prompts object stands in for the modal dialogs: answers are queued in it beforehand, and
// each request is recorded. The choice must be queued before the click, because the click runs the
// file dialog before it returns.
TEST(PDBOptionsDialog, TheBrowseButtonFillsTheFileName) {
  TestPrompts prompts;
  TFrmPDBOptions dialog(prompts);
  dialog.SaveDialogPDB.Filter = "Palm Database (*.pdb)|*.pdb";
  prompts.Files.push_back(TFileChoice{{"/data/out.pdb"}, 1});
  dialog.BTfileDB->click();
  EXPECT_EQ(dialog.EditFileName->text(), "/data/out.pdb");
  // A fatal check, since the lines below index the first entry, which must exist.
  ASSERT_EQ(prompts.FileDialogs.size(), 1u);
  EXPECT_TRUE(prompts.FileDialogs[0].OverwritePrompt);
  EXPECT_EQ(prompts.FileDialogs[0].Filter, "Palm Database (*.pdb)|*.pdb");
}

namespace {

// A selected row gets a trailing star, so one comparison covers both the order and the selection.
QStringList Shown(const QListWidget& list) {
  QStringList rows;
  for (int k = 0; k < list.count(); ++k) rows << list.item(k)->text() + (list.item(k)->isSelected() ? "*" : "");
  return rows;
}

QAction* ToolByHint(QToolBar& bar, const QString& hint) {
  for (QAction* action : bar.actions())
    if (action->toolTip() == hint) return action;
  return nullptr;
}

}  // namespace

// The steps share one list and build on each other: each expectation is the starting state of the
// next step, so they cannot be reordered.
TEST(PackDialog, ToolbarRunsTheListOperationsAndShowsTheSelection) {
  TestPrompts prompts;
  TPackList files;
  TFrmPackDB dialog(files, prompts);
  EXPECT_EQ(dialog.size(), QSize(594, 563));
  for (const char* hint :
       {"Add files to list", "Remove selected files from list", "invert order of selected files",
        "Remove all files from list", "Move down", "Move up"}) {
    QAction* tool = ToolByHint(*dialog.ToolBarFiles, hint);
    // Stops the test on a missing tool, because the later steps trigger the tools without checking
    // for null.
    ASSERT_NE(tool, nullptr) << hint;
    EXPECT_FALSE(tool->icon().isNull()) << hint;
  }

  prompts.Files.push_back(TFileChoice{{"one", "two", "three", "four", "five"}, 1});
  ToolByHint(*dialog.ToolBarFiles, "Add files to list")->trigger();
  ASSERT_EQ(prompts.FileDialogs.size(), 1u);
  EXPECT_EQ(prompts.FileDialogs[0].Filter, "Binary file (*.q3d)|*.q3d");
  for (int k : {1, 2, 4}) dialog.FileList->item(k)->setSelected(true);
  ToolByHint(*dialog.ToolBarFiles, "invert order of selected files")->trigger();
  // The selected rows 1, 2 and 4 swap contents among themselves: two, three, five become five,
  // three, two, while the unselected "four" keeps row 3.
  EXPECT_EQ(Shown(*dialog.FileList), QStringList({"one", "five*", "three*", "four", "two*"}));

  // Removal asks first, so the answer has to be queued before the tool is triggered.
  prompts.Answers.push_back(TModalResult::Yes);
  ToolByHint(*dialog.ToolBarFiles, "Remove selected files from list")->trigger();
  EXPECT_EQ(Shown(*dialog.FileList), QStringList({"one", "four"}));
  ASSERT_EQ(prompts.Messages.size(), 1u);
  EXPECT_EQ(prompts.Messages[0].Text, "Do you want to remove selected files ?");

  dialog.FileList->item(0)->setSelected(true);
  ToolByHint(*dialog.ToolBarFiles, "Move down")->trigger();
  // The selection moves with its entry, so repeated presses keep moving the same file.
  EXPECT_EQ(Shown(*dialog.FileList), QStringList({"four", "one*"}));

  // Answering No must leave both remaining rows in place.
  prompts.Answers.push_back(TModalResult::No);
  ToolByHint(*dialog.ToolBarFiles, "Remove all files from list")->trigger();
  EXPECT_EQ(dialog.FileList->count(), 2);
}

// The box's icon follows the message's kind; the success boxes, of the
// question's kind, keep the question's look.
TEST(MessageBoxes, TheIconFollowsTheKind) {
  const std::pair<TMessageKind, QMessageBox::Icon> cases[] = {
      {TMessageKind::Error, QMessageBox::Critical},
      {TMessageKind::Warning, QMessageBox::Warning},
      {TMessageKind::Information, QMessageBox::Information},
      {TMessageKind::Question, QMessageBox::Question},
  };
  // A scoped enum has no stream output of its own, hence the cast that names the failing kind.
  for (const auto& [kind, icon] : cases) EXPECT_EQ(MessageLookOf(kind).Icon, icon) << static_cast<int>(kind);
  EXPECT_STREQ(MessageLookOf(TMessageKind::Question).Caption, "Confirm");
  EXPECT_STREQ(MessageLookOf(TMessageKind::Error).Caption, "Error");
}

namespace {

// The room a control leaves its caption: a label its contents, a check box
// or radio button what its indicator leaves, a push button its width.
int CaptionRoom(QWidget& widget) {
  // Check boxes and radio buttons are not QPushButtons, so they fall through to the style query
  // below.
  if (qobject_cast<QLabel*>(&widget) || qobject_cast<QPushButton*>(&widget)) return widget.contentsRect().width();
  QStyleOptionButton option;
  // Copies the widget's rectangle, font and state into the option; the style computes the contents
  // from that rectangle, which would otherwise be empty.
  option.initFrom(&widget);
  const auto element = qobject_cast<QRadioButton*>(&widget) ? QStyle::SE_RadioButtonContents
                                                             : QStyle::SE_CheckBoxContents;
  return widget.style()->subElementRect(element, &option, &widget).width();
}

// The captions of a dialog laid out at fixed places that their controls
// cut short, each with the width it needs and the width it has.
std::string CutCaptions(QDialog& dialog) {
  // Qt normally applies style and font when a widget is first shown. These dialogs are measured
  // unshown, so this must come before any width is taken.
  dialog.ensurePolished();
  std::string cut;
  for (QWidget* widget : dialog.findChildren<QWidget*>()) {
    // The search also returns nested children, so the direct parent is asked: where it has a
    // layout, the layout sets the size and no fixed place can cut the caption.
    if (widget->parentWidget()->layout()) continue;
    const auto* label = qobject_cast<QLabel*>(widget);
    const auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!label && !button) continue;
    const QString text = label ? label->text() : button->text();
    const int needed = widget->fontMetrics().horizontalAdvance(text), room = CaptionRoom(*widget);
    // An exact fit passes. A caption needing 90 pixels in a room of 84 is reported as "90 > 84".
    if (needed > room)
      cut += "\"" + text.toStdString() + "\" " + std::to_string(needed) + " > " + std::to_string(room) + "; ";
  }
  return cut;
}

}  // namespace

TEST(Dialogs, NoCaptionIsCutShort) {
  TestPrompts prompts;
  TPackList files;
  TFormOBJOptionsIn import;
  TFrmPDBOptions pdb(prompts);
  TFrmPackDB pack(files, prompts);
  TdlgExportJava java;
  TFormAbout about;
  TFormInfos infos;
  // The element type is spelled out because the addresses have different dialog types, from which
  // no common list type can be deduced. An empty result means nothing was cut; otherwise the
  // failure lists the captions and the dialog's title.
  for (QDialog* dialog : std::initializer_list<QDialog*>{&import, &pdb, &pack, &java, &about, &infos})
    EXPECT_EQ(CutCaptions(*dialog), "") << dialog->windowTitle().toStdString();
}
