#pragma once
// The pack dialog: the user builds and orders the list of .q3d files to pack
// and names the target. The list itself is the workbench's; this window shows
// it and runs its operations from the toolbar.
#include <QDialog>

#include "shell/Workbench.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolBar;
class UserPrompts;

class TFrmPackDB : public QDialog {
  Q_OBJECT
public:
  TFrmPackDB(TPackList& files, UserPrompts& prompts, QWidget* parent = nullptr);

  // Caption, save dialog and the "Properties" group of one pack command.
  void Setup(const TPackDialogSetup& setup);
  void ShowFields(const TPackFields& fields);
  void StoreFields(TPackFields& fields) const;

  void AddFiles();
  void DeleteSelectedFiles();
  void DeleteAllFiles();
  void Movedownfile();
  void MoveupFile();
  void SwapSelectedFiles();
  void BTfileDBClick();

  QListWidget* FileList;
  QToolBar* ToolBarFiles;
  QGroupBox* GroupBoxProperties;
  QLineEdit* EditCreator;
  QLineEdit* EditType;
  QCheckBox* CBSetBackUp;
  QCheckBox* CBSetBundle;
  QLineEdit* EditFileName;
  QPushButton* BTfileDB;
  QPushButton* BTok;
  QPushButton* BTcancel;
  // Title and filter are set by each pack command.
  TFileDialog SaveDialogPDB{TFileDialogKind::Save, "", "", false, true};

private:
  void BuildToolBar();
  QWidget* BuildProperties();
  // The list widget shows the list and its selection again after an operation.
  void ShowFiles();
  void TakeSelection();

  TPackList& Files;
  UserPrompts& Prompts;
};
