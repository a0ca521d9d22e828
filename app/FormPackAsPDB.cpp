/*
 * Shows a file list that it holds by reference and keeps widget and list in step both ways. A
 * selection change in the widget is written to the list at once, so the toolbar operations can
 * work from the list's own selection. Each operation changes the list and then rebuilds the widget
 * from it, with the widget's signals blocked. The caption, save dialog and text fields are set and
 * read by separate calls, which the caller makes around showing the dialog.
 */
#include "FormPackAsPDB.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "Glyphs.h"
#include "UserPrompts.h"

TFrmPackDB::TFrmPackDB(TPackList& files, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), Files(files), Prompts(prompts) {
  setWindowTitle("Pack 3D objects into Palm Database");
  setModal(true);
  resize(594, 563);
  FileList = new QListWidget(this);
  FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(FileList, &QListWidget::itemSelectionChanged, this, &TFrmPackDB::TakeSelection);
  // Has to come before the layout is filled, since it creates the toolbar added there.
  BuildToolBar();

  EditFileName = new QLineEdit(this);
  BTfileDB = new QPushButton("...", this);
  BTfileDB->setFixedWidth(32);
  connect(BTfileDB, &QPushButton::clicked, this, &TFrmPackDB::BTfileDBClick);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel("File Name", this));
  fileRow->addWidget(EditFileName, 1);
  fileRow->addWidget(BTfileDB);

  BTok = new QPushButton("OK", this);
  BTok->setDefault(true);
  BTcancel = new QPushButton("Cancel", this);
  connect(BTok, &QPushButton::clicked, this, &QDialog::accept);
  connect(BTcancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BTok);
  buttons->addWidget(BTcancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FileList, 1);
  layout->addWidget(ToolBarFiles);
  // With stretch 0 and left alignment the group keeps its own size, while the file list, with
  // stretch 1, takes the spare height.
  layout->addWidget(BuildProperties(), 0, Qt::AlignLeft);
  layout->addLayout(fileRow);
  layout->addLayout(buttons);
  ShowFiles();
}

void TFrmPackDB::BuildToolBar() {
  ToolBarFiles = new QToolBar(this);
  ToolBarFiles->setIconSize(QSize(20, 20));
  // Ties one button to one member function; the operations take no arguments, so connect drops the
  // signal's checked flag.
  auto add = [this](Glyphs::ToolPicture picture, const char* hint, void (TFrmPackDB::*operation)()) {
    QAction* action = ToolBarFiles->addAction(Glyphs::ToolIcon(picture), hint);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, operation);
  };
  using Glyphs::ToolPicture;
  add(ToolPicture::AddFiles, "Add files to list", &TFrmPackDB::AddFiles);
  add(ToolPicture::RemoveSelected, "Remove selected files from list", &TFrmPackDB::DeleteSelectedFiles);
  add(ToolPicture::InvertOrder, "invert order of selected files", &TFrmPackDB::SwapSelectedFiles);
  add(ToolPicture::RemoveAll, "Remove all files from list", &TFrmPackDB::DeleteAllFiles);
  ToolBarFiles->addSeparator();
  add(ToolPicture::MoveDown, "Move down", &TFrmPackDB::Movedownfile);
  add(ToolPicture::MoveUp, "Move up", &TFrmPackDB::MoveupFile);
}

QWidget* TFrmPackDB::BuildProperties() {
  GroupBoxProperties = new QGroupBox("Properties", this);
  GroupBoxProperties->setMinimumWidth(453);
  EditCreator = new QLineEdit("ZZZZ", GroupBoxProperties);
  EditType = new QLineEdit("strm", GroupBoxProperties);
  for (QLineEdit* edit : {EditCreator, EditType}) {
    edit->setMaxLength(4);
    edit->setFixedWidth(80);
  }
  CBSetBackUp = new QCheckBox("Backup", GroupBoxProperties);
  CBSetBundle = new QCheckBox("Bundle", GroupBoxProperties);
  auto* grid = new QGridLayout(GroupBoxProperties);
  grid->addWidget(new QLabel("Creator", GroupBoxProperties), 0, 0);
  grid->addWidget(EditCreator, 0, 1);
  grid->addWidget(CBSetBackUp, 0, 2);
  grid->addWidget(new QLabel("Type", GroupBoxProperties), 1, 0);
  grid->addWidget(EditType, 1, 1);
  grid->addWidget(CBSetBundle, 1, 2);
  grid->setColumnMinimumWidth(1, 100);
  grid->setColumnStretch(3, 1);
  return GroupBoxProperties;
}

void TFrmPackDB::Setup(const TPackDialogSetup& setup) {
  setWindowTitle(QString::fromStdString(setup.Caption));
  SaveDialogPDB = setup.SaveDialog;
  // Hiding the group does not clear its fields: ShowFields and StoreFields go on using them.
  GroupBoxProperties->setVisible(setup.PropertiesVisible);
  // The list may have changed since the dialog was last shown, so the rows are built again.
  ShowFiles();
}

void TFrmPackDB::ShowFields(const TPackFields& fields) {
  EditCreator->setText(QString::fromStdString(fields.Creator));
  EditType->setText(QString::fromStdString(fields.Type));
  CBSetBackUp->setChecked(fields.SetBackup);
  CBSetBundle->setChecked(fields.SetBundle);
  EditFileName->setText(QString::fromStdString(fields.FileName));
}

void TFrmPackDB::StoreFields(TPackFields& fields) const {
  fields.Creator = EditCreator->text().toStdString();
  fields.Type = EditType->text().toStdString();
  fields.SetBackup = CBSetBackUp->isChecked();
  fields.SetBundle = CBSetBundle->isChecked();
  fields.FileName = EditFileName->text().toStdString();
}

void TFrmPackDB::ShowFiles() {
  // Holds back the selection signal until the function returns. Otherwise clear() would deselect
  // the old rows, TakeSelection would write that to the list, and the loop below would find
  // nothing selected.
  QSignalBlocker quiet(FileList);
  FileList->clear();
  for (int k = 0; k < Files.Count(); ++k) {
    // Given the widget as parent, the item is in the list at once, which setSelected needs in
    // order to work.
    auto* item = new QListWidgetItem(QString::fromStdString(Files.Files()[k]), FileList);
    item->setSelected(Files.Selected(k));
  }
}

void TFrmPackDB::TakeSelection() {
  // Row k stands for file k, because ShowFiles adds the rows in list order and the widget is not
  // sorted.
  for (int k = 0; k < FileList->count(); ++k) Files.SetSelected(k, FileList->item(k)->isSelected());
}

void TFrmPackDB::AddFiles() {
  // Without a choice nothing is added, and the rebuild shows the same list again.
  if (auto choice = Prompts.FileDialog(this, TPackList::OpenDialogDB())) Files.AddFiles(choice->FileNames);
  ShowFiles();
}

void TFrmPackDB::DeleteSelectedFiles() {
  // The list puts its messages through this callback, which opens them with this dialog as parent
  // and passes the answer back.
  Files.DeleteSelectedFiles([this](const TMessage& message) { return Prompts.Message(this, message); });
  ShowFiles();
}

void TFrmPackDB::DeleteAllFiles() {
  Files.DeleteAllFiles([this](const TMessage& message) { return Prompts.Message(this, message); });
  ShowFiles();
}

void TFrmPackDB::Movedownfile() {
  // Rows are rebuilt afterwards, so the highlight follows the list's selection flags and not the
  // rows' former places.
  Files.Movedownfile();
  ShowFiles();
}

void TFrmPackDB::MoveupFile() {
  Files.MoveupFile();
  ShowFiles();
}

void TFrmPackDB::SwapSelectedFiles() {
  Files.SwapSelectedFiles();
  ShowFiles();
}

// Uses the save dialog kept by the last Setup, so the prompt fits the current pack command.
void TFrmPackDB::BTfileDBClick() { Prompts.ChooseFileName(this, SaveDialogPDB, *EditFileName); }
