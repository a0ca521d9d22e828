#pragma once
// The main window: the 3-D view, the scene tree, the light panel, the view
// controls, the report and the status line, and the menu every command
// starts from. The commands themselves are the workbench's; the window shows
// their dialogs and their answers.
#include <QMainWindow>

#include "Forms.h"
#include "shell/SceneTree.h"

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
class UserPrompts;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(UserPrompts& prompts, QWidget* parent = nullptr);
  ~TMainForm() override;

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
  QMenu* MN_Scene;
  QAction* MN_Realtimedepthupdatecamera;
  QAction* MN_Wiredrenderingwhencameramoves;
  QAction* MN_Invertcameramovement;
  QAction* MN_Zoomautoafterloadingfile;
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

  // ---- scene tree ----
  // Mirrors the tree data, which must stay alive until the next call.
  void ShowSceneTree(const TSceneTree& tree);
  void TreeSceneClick();
  void PopupMenuTreeScenePopup();
  void PMN_ViewtextureClick();
  QTreeWidgetItem* SelectedTreeNode = nullptr;

  TForms Forms;

private:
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

  UserPrompts& Prompts;
};
