#pragma once
// The main window: the 3-D view, the scene tree, the light panel, the view
// controls, the report and the status line, and the menu every command
// starts from. The commands themselves are the workbench's; the window shows
// their dialogs and their answers.
#include <QMainWindow>
#include <QColor>
#include <memory>
#include <string>

#include "Forms.h"
#include "shell/Workbench.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDrawingZone;
class TMemoReport;
class TViewer;
class UserPrompts;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // The window's creation: it creates the workbench, which reads the
  // configuration file.
  TMainForm(UserPrompts& prompts, const std::string& configFile, QWidget* parent = nullptr);
  ~TMainForm() override;

  TWorkbench& Bench() { return *Workbench; }
  TViewer& Viewer();

  // Opens a model (with the current import options, without asking for
  // them) or a packed scene once the window is shown.
  void SetStartFile(const QString& fileName) { StartFile = fileName; }
  // A file dropped on the window: a packed scene is loaded as the load
  // command does, a model goes through the OBJ import with its options
  // dialog.
  void OpenDroppedFile(const QString& fileName);

  // ---- layout ----
  QSplitter* SplitterTree;
  QSplitter* SplitterReport;
  QWidget* PanelZone;
  TDrawingZone* DrawingZone;
  QWidget* PanelTreeScene;
  QTreeWidget* TreeScene;
  QMenu* PopupMenuTreeScene;
  QAction* PMN_Viewtexture;
  QWidget* PanelLight;
  QLabel* LBAmbiantLight;
  QSlider* TBAmbiantLight;
  QComboBox* CBDiffuseLightModel;
  QLabel* LBDiffuseLight;
  QSlider* TBDiffuseLight;
  QWidget* PanelSceneControl;
  QButtonGroup* ViewButtons;
  QToolButton* BTcmdFreeze;
  QToolButton* BTcmdRotate;
  QToolButton* BTcmdDepth;
  QToolButton* BTLockCamAndLight;
  QRadioButton* RBCamera;
  QRadioButton* RBlight;
  QComboBox* CBPixelPerUnit;
  QPushButton* BTBackColor;
  QPushButton* BTWireColor;
  QFrame* PrevBackColor;
  QFrame* PrevWireColor;
  QPlainTextEdit* MemoReport;
  QWidget* PanelStatus;
  QLabel* LBLparsestate;
  QLabel* LBLFileName;
  QProgressBar* ProgressBar;
  // Shown while a load's long step may be stopped.
  QPushButton* BTCancelLoad;

  // ---- menu ----
  QMenu* MN_File;
  QMenu* MN_OpenFile;
  QAction* MN_OpenObjFile;
  QMenu* MN_RecentFiles;
  QAction* MN_SaveCopyP3DFile;
  QAction* MN_LoadCopyP3DFile;
  QAction* MN_Copytoclipboard;
  QAction* MN_SaveCapture;
  QAction* MN_SaveAsJava;
  QAction* MN_RemoveAllRecentFiles;
  QAction* MN_Quit;
  QMenu* MN_Scene;
  QAction* MN_Realtimedepthupdatecamera;
  QAction* MN_Wiredrenderingwhencameramoves;
  QAction* MN_Invertcameramovement;
  QAction* MN_Zoomautoafterloadingfile;
  QAction* MN_FitView;
  QAction* MN_PalmColours;
  QAction* MN_ClearScene;
  QAction* MN_Optimzevertices;
  QAction* MN_Showelementlist;
  QMenu* QV1;
  QAction* MN_ExporttoPalmDBQVformat;
  QAction* Exportloaded3Dobjecttobinaryfile1;
  QAction* MN_SaveToBinaryQVformat;
  QAction* MN_PackBinary3DfileintoPalmDatabase;
  QAction* PackQ3D3Dfilestobinaryfilebinary;
  QAction* MN_Savelinebinarycamerapath;
  QAction* MN_SaveREVERSEDlinebinarycamerapath;
  QAction* Splitfileinpartsof64kbyte;
  QMenu* MN_Help;
  QAction* MN_Features;
  QAction* MN_About;

  // ---- menu commands, each running its workbench operation ----
  void MN_OpenObjFileClick();
  void MN_SaveCopyP3DFileClick();
  void MN_LoadCopyP3DFileClick();
  void MN_SaveCaptureClick();
  void MN_SaveAsJavaClick();
  void MN_RemoveAllRecentFilesClick();
  void ConfigRecentFileClick(const std::string& fileName);
  void MN_ClearSceneClick();
  void MN_OptimzeverticesClick();
  void MN_ShowelementlistClick();
  void MN_FitViewClick();
  void MN_PalmColoursClick(bool checked);
  void MN_ExporttoPalmDBQVformatClick();
  void Exportloaded3Dobjecttobinaryfile1Click();
  void MN_SaveToBinaryQVformatClick();
  void MN_PackBinary3DfileintoPalmDatabaseClick();
  void MsgBoxDatabasenotcreatedqvMsgBoxErrorqvMsgBoxDoneOnly1Click();
  void MN_SavelinebinarycamerapathClick();
  void MN_SaveREVERSEDlinebinarycamerapathClick();
  void Splitfileinpartsof64kbyteClick();

  // ---- scene tree ----
  // Mirrors the tree data, which must stay alive until the next call.
  void ShowSceneTree(const TSceneTree& tree);
  void TreeSceneClick();
  void PopupMenuTreeScenePopup();
  void PMN_ViewtextureClick();
  QTreeWidgetItem* SelectedTreeNode = nullptr;

  // ---- view controls ----
  void BTcmdFreezeClick();
  void BTcmdRotateClick();
  void BTcmdDepthClick();
  void BTLockCamAndLightClick();
  void RBCameraClick();
  void RBlightClick();
  void CBPixelPerUnitChange(int itemIndex);
  void TBAmbiantLightChange(int position);
  void TBDiffuseLightChange(int position);
  void CBDiffuseLightModelChange(int itemIndex);
  void BTBackColorClick();
  void BTWireColorClick();
  void MN_CopytoclipboardClick();
  // The widgets show the viewer's state again after a command changed it.
  void ShowViewControls();

  TForms Forms;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void FormCreate(const std::string& configFile);
  TDialogs MakeDialogs();
  void ConnectWorkbench();
  void ConnectMenu();
  void ConnectViewControls();
  void ConnectDrawingZone();
  void ShowSettingsMenu();
  void ShowColorSamples();
  void ShowRecentFiles();
  void ShowProgress();
  // After a load: the view takes the keys, and a report line says so when
  // the model is hardly to be seen.
  void ModelShown();
  // The command-line program that reads the models Assimp takes.
  static std::string ReaderProgram();
  void FormShow();
  void FormClose();
  void OpenStartFile();
  void OpenFile(const QString& fileName, bool askImportOptions);
  // Runs a command, then shows what it changed in the view controls.
  void Run(const std::function<void()>& command);
  void TreeSceneContextMenu(const QPoint& position);
  void BuildLayout();
  QWidget* BuildTreePanel();
  QWidget* BuildLightPanel();
  QWidget* BuildSceneControl();
  QWidget* BuildStatusPanel();
  void BuildMenu();
  void BuildFileMenu();
  void BuildSceneMenu();
  void BuildVUMenu();
  void BuildHelpMenu();
  QAction* AddItem(QMenu* menu, const char* caption, bool checkable = false);

  // While a load may be cancelled, user input reaches its Cancel button
  // alone: no second command may start inside the first.
  bool eventFilter(QObject* watched, QEvent* event) override;

  UserPrompts& Prompts;
  std::unique_ptr<TMemoReport> ReportLines;
  std::unique_ptr<TWorkbench> Workbench;
  // The colour dialog opens with the colour chosen last in it.
  QColor LastChosenColor = Qt::black;
  QString StartFile;
  bool Shown = false;
  // How many long commands are letting pending events run (a resize inside
  // one lets them run again).
  int PumpDepth = 0;
  // A file given at start is imported with the options as they are: the
  // options dialog is answered with OK without being shown.
  bool PresetImportOptions = false;
};
