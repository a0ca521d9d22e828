/*
 * Builds the main window in code: its widgets, its menus and a few of their signal connections.
 * BuildLayout nests two splitters, the inner one holding the drawing zone beside the tree panel
 * and the outer one holding that block above the report, with the status panel below both. The
 * Build functions fill the window's public pointer members, which have no value before then, so
 * the constructor lays out the widgets, then the menus, and then calls FormCreate with the
 * configuration file. Panels are created without a parent and belong to the window once the caller
 * adds them to a splitter or layout.
 */
#include "MainForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include "FormLayout.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DrawingZone.h"
#include "Glyphs.h"
#include "MemoReport.h"
#include "UserPrompts.h"
#include "platform/MessagePump.h"

namespace {

// Changes the weight alone on a copy of the label's own font, so family and size stay those of the
// application.
QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// Gives eleven positions, 0 to 10, with a tick at each one. A page step of 1 makes a click beside
// the handle move a single position. The value starts at 0 until other code sets it.
QSlider* LightTrackBar(QWidget* parent) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setRange(0, 10);
  bar->setPageStep(1);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setTickInterval(1);
  return bar;
}

// The glyph size is separate from the button size, and the difference is the margin: a 26 pixel
// glyph in a 36 pixel button leaves 5 pixels on each side. Being checkable, the button stays down
// after a click, which also shows the current mode although auto-raise hides the frame at rest.
QToolButton* ViewButton(QWidget* parent, const char* hint, const QIcon& glyph, QSize size, QSize glyphSize) {
  auto* button = new QToolButton(parent);
  button->setToolTip(hint);
  button->setIcon(glyph);
  button->setIconSize(glyphSize);
  button->setFixedSize(size);
  button->setAutoRaise(true);
  button->setCheckable(true);
  return button;
}

QFrame* ColorSample(QWidget* parent) {
  auto* sample = new QFrame(parent);
  sample->setFrameShape(QFrame::Box);
  sample->setFixedHeight(14);
  // A child widget normally lets its parent's background show through; with this set, the frame is
  // filled from its own palette, so a palette colour becomes visible as the sample.
  sample->setAutoFillBackground(true);
  return sample;
}

}  // namespace

// Prompts is kept as a reference, so the caller's object must outlive the window.
TMainForm::TMainForm(UserPrompts& prompts, const std::string& configFile, QWidget* parent)
    : QMainWindow(parent), Prompts(prompts) {
  setWindowTitle("VU++ 3D Object Converter");
  setWindowIcon(Glyphs::AppIcon());
  setMinimumWidth(655);
  // Without this Qt delivers no drag events to the window, and dragEnterEvent and dropEvent would
  // not run.
  setAcceptDrops(true);
  BuildLayout();
  BuildMenu();
  FormCreate(configFile);
}

// The body runs before the members are destroyed, and the child widgets go later still, in the
// base class. Left to itself, the tree widget would therefore outlive the workbench that its items
// point into.
TMainForm::~TMainForm() {
  // Tree items point into the workbench's tree data.
  TreeScene->clear();
  // The handler is static state that outlasts this window, so it is reset while the window's
  // members still exist.
  MessagePump::SetHandler(nullptr);
}

// Creates the panels from the inside out and hands each to its container, ending with
// setCentralWidget, which gives the window ownership of the whole tree.
void TMainForm::BuildLayout() {
  PanelZone = new QWidget;
  DrawingZone = new TDrawingZone(PanelZone);
  auto* zoneLayout = new QVBoxLayout(PanelZone);
  zoneLayout->setContentsMargins(0, 0, 0, 0);
  zoneLayout->addWidget(DrawingZone);

  SplitterTree = new QSplitter(Qt::Horizontal);
  SplitterTree->addWidget(PanelZone);
  SplitterTree->addWidget(BuildTreePanel());
  // Stretch factors and collapsibility are set by child index, so both children must already be in
  // the splitter. With 1 and 0, the extra width of a growing window goes to the drawing zone and
  // the tree panel keeps its width.
  SplitterTree->setStretchFactor(0, 1);
  SplitterTree->setStretchFactor(1, 0);
  // Dragging the handle stops at a child's minimum size instead of hiding it; for the tree panel
  // that is 250 pixels.
  SplitterTree->setCollapsible(0, false);
  SplitterTree->setCollapsible(1, false);
  SplitterTree->setSizes({1000, 284});

  auto* upper = new QWidget;
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  upperLayout->setSpacing(0);
  upperLayout->addWidget(SplitterTree, 1);
  upperLayout->addWidget(BuildSceneControl());

  MemoReport = new QPlainTextEdit;
  MemoReport->setReadOnly(true);
  // Without wrapping, a report line stays on one row, and with the fixed-pitch font its columns
  // line up. The scroll bars are permanent, so the text area does not change size as lines arrive.
  MemoReport->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoReport->setFont(FormLayout::FixedPitchFont());
  MemoReport->setMinimumHeight(40);

  SplitterReport = new QSplitter(Qt::Vertical);
  SplitterReport->addWidget(upper);
  SplitterReport->addWidget(MemoReport);
  // As with the inner splitter, the first child takes the extra space: a taller window enlarges
  // the view and leaves the report's height alone.
  SplitterReport->setStretchFactor(0, 1);
  SplitterReport->setStretchFactor(1, 0);
  SplitterReport->setCollapsible(0, false);
  SplitterReport->setCollapsible(1, false);
  SplitterReport->setSizes({1000, 118});

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(SplitterReport, 1);
  layout->addWidget(BuildStatusPanel());
  setCentralWidget(central);
}

QWidget* TMainForm::BuildTreePanel() {
  PanelTreeScene = new QWidget;
  PanelTreeScene->setMinimumWidth(250);
  TreeScene = new QTreeWidget(PanelTreeScene);
  TreeScene->setHeaderHidden(true);
  TreeScene->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With this policy a right click emits customContextMenuRequested, which is connected below to
  // TreeSceneContextMenu, rather than going to the widget's own context menu handling.
  TreeScene->setContextMenuPolicy(Qt::CustomContextMenu);
  TreeScene->setIconSize(QSize(16, 16));
  // The hidden header still governs the column width. Sizing it to its contents, without
  // stretching the last section, lets deep or long entries widen the column and bring up a
  // horizontal scroll bar instead of being cut short.
  TreeScene->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  TreeScene->header()->setStretchLastSection(false);
  PopupMenuTreeScene = new QMenu(TreeScene);
  PMN_Viewtexture = PopupMenuTreeScene->addAction("View texture");
  TreeScene->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(TreeScene, &QTreeWidget::itemClicked, this, &TMainForm::TreeSceneClick);
  connect(TreeScene, &QTreeWidget::customContextMenuRequested, this, &TMainForm::TreeSceneContextMenu);
  connect(PMN_Viewtexture, &QAction::triggered, this, &TMainForm::PMN_ViewtextureClick);

  auto* layout = new QVBoxLayout(PanelTreeScene);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(Heading("Scene structure", PanelTreeScene));
  layout->addWidget(TreeScene, 1);
  layout->addWidget(BuildLightPanel());
  return PanelTreeScene;
}

// Lays the panel out on three columns: column 0 is a 12 pixel indent, column 1 holds captions and
// column 2 holds values and takes the spare width. Headings span all three from column 0, so they
// stand left of their settings, while the sliders span columns 1 and 2.
QWidget* TMainForm::BuildLightPanel() {
  PanelLight = new QFrame;
  PanelLight->setFixedHeight(194);
  LBAmbiantLight = new QLabel(PanelLight);
  TBAmbiantLight = LightTrackBar(PanelLight);
  CBDiffuseLightModel = new QComboBox(PanelLight);
  // Flat is item 0 and Interpolated item 1. CBDiffuseLightModelChange receives an item index, so
  // reordering these entries changes what an index means.
  CBDiffuseLightModel->addItems({"Flat", "Interpolated"});
  LBDiffuseLight = new QLabel(PanelLight);
  TBDiffuseLight = LightTrackBar(PanelLight);

  auto* grid = new QGridLayout(PanelLight);
  grid->setContentsMargins(0, 4, 0, 0);
  grid->setVerticalSpacing(3);
  grid->addWidget(Heading("Lights", PanelLight), 0, 0, 1, 3);
  grid->addWidget(Heading("Ambiant Light", PanelLight), 1, 0, 1, 3);
  grid->addWidget(new QLabel("Value:", PanelLight), 2, 1);
  grid->addWidget(LBAmbiantLight, 2, 2);
  grid->addWidget(TBAmbiantLight, 3, 1, 1, 2);
  grid->addWidget(Heading("Diffuse Light", PanelLight), 4, 0, 1, 3);
  grid->addWidget(new QLabel("Model:", PanelLight), 5, 1);
  grid->addWidget(CBDiffuseLightModel, 5, 2);
  grid->addWidget(new QLabel("Value:", PanelLight), 6, 1);
  grid->addWidget(LBDiffuseLight, 6, 2);
  grid->addWidget(TBDiffuseLight, 7, 1, 1, 2);
  grid->setColumnMinimumWidth(0, 12);
  grid->setColumnStretch(2, 1);
  return PanelLight;
}

QWidget* TMainForm::BuildSceneControl() {
  PanelSceneControl = new QFrame;
  PanelSceneControl->setFixedHeight(81);
  const QSize glyph(26, 26);
  BTcmdFreeze = ViewButton(PanelSceneControl, "Freeze light or camera",
                           Glyphs::ButtonIcon(Glyphs::LoadBitmapResource("BTFREEZE"), 1), {36, 36}, glyph);
  BTcmdRotate = ViewButton(PanelSceneControl, "move light or camera",
                           Glyphs::ButtonIcon(Glyphs::LoadBitmapResource("BTROTATE"), 1), {36, 36}, glyph);
  BTcmdDepth = ViewButton(PanelSceneControl, "change light or camera depth",
                          Glyphs::ButtonIcon(Glyphs::LoadBitmapResource("BTDEPTH"), 1), {36, 36}, glyph);
  // The strip holds four images of 20 × 26, 80 pixels across, so the state count must be 4 here
  // and 1 for the other glyphs. The narrower button leaves a margin of 4 pixels at the sides and 5
  // above and below.
  BTLockCamAndLight = ViewButton(PanelSceneControl, "Light follows camera",
                                 Glyphs::ButtonIcon(Glyphs::LoadBitmapResource("BTLOCKCAMLIGHT"), 4), {28, 36},
                                 {20, 26});
  // The three modes exclude one another. The lock button stays outside the group because it is
  // switched on and off independently of the mode.
  ViewButtons = new QButtonGroup(PanelSceneControl);
  ViewButtons->setExclusive(true);
  for (QToolButton* button : {BTcmdFreeze, BTcmdRotate, BTcmdDepth}) ViewButtons->addButton(button);
  // An exclusive group starts with nothing checked, so one button is checked here; from then on a
  // click can move the check but not remove it.
  BTcmdFreeze->setChecked(true);

  // Radio buttons with the same parent exclude one another without a group, so another one placed
  // directly in this panel would join this pair.
  RBCamera = new QRadioButton("Apply to camera", PanelSceneControl);
  RBlight = new QRadioButton("Apply to light", PanelSceneControl);
  RBCamera->setChecked(true);
  auto* applyTo = new QVBoxLayout;
  applyTo->addWidget(RBCamera);
  applyTo->addWidget(RBlight);

  CBPixelPerUnit = new QComboBox(PanelSceneControl);
  CBPixelPerUnit->setEditable(true);
  // A typed value is not added to the list, so the relation between index and value holds: item i
  // stands for 10 * (i + 1), from 10 at index 0 to 100 at index 9.
  CBPixelPerUnit->setInsertPolicy(QComboBox::NoInsert);
  for (int k = 1; k <= 10; ++k) CBPixelPerUnit->addItem(QString::number(10 * k));
  auto* pixelPerUnit = new QVBoxLayout;
  pixelPerUnit->addWidget(new QLabel("Pixel per unit", PanelSceneControl));
  pixelPerUnit->addWidget(CBPixelPerUnit);

  BTBackColor = new QPushButton("Background", PanelSceneControl);
  BTWireColor = new QPushButton("Wire", PanelSceneControl);
  PrevBackColor = ColorSample(PanelSceneControl);
  PrevWireColor = ColorSample(PanelSceneControl);
  auto* colors = new QGridLayout;
  colors->addWidget(BTBackColor, 0, 0);
  colors->addWidget(PrevBackColor, 1, 0);
  colors->addWidget(BTWireColor, 0, 1);
  colors->addWidget(PrevWireColor, 1, 1);

  auto* layout = new QHBoxLayout(PanelSceneControl);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(2);
  for (QToolButton* button : {BTcmdFreeze, BTcmdRotate, BTcmdDepth, BTLockCamAndLight}) layout->addWidget(button);
  layout->addSpacing(16);
  layout->addLayout(applyTo);
  layout->addSpacing(16);
  layout->addLayout(pixelPerUnit);
  layout->addSpacing(16);
  layout->addLayout(colors);
  layout->addStretch(1);
  return PanelSceneControl;
}

// The panel's height is fixed, so the label row gets what remains: 43 less margins of 2 and 3,
// spacing of 2 and the bar's 12 leaves 24 pixels. The 20 pixel Cancel button fits in that, and
// showing it does not move the rest of the window.
QWidget* TMainForm::BuildStatusPanel() {
  PanelStatus = new QFrame;
  PanelStatus->setFixedHeight(43);
  LBLparsestate = new QLabel("Ready", PanelStatus);
  LBLFileName = new QLabel("none", PanelStatus);
  LBLFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ProgressBar = new QProgressBar(PanelStatus);
  ProgressBar->setTextVisible(false);
  ProgressBar->setFixedHeight(12);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  BTCancelLoad = new QPushButton("Cancel", PanelStatus);
  BTCancelLoad->setFixedHeight(20);
  // An explicitly hidden child stays hidden when its parent is shown, and takes no room in the
  // layout until it is shown itself.
  BTCancelLoad->hide();

  auto* labels = new QHBoxLayout;
  labels->addWidget(new QLabel("State:", PanelStatus));
  labels->addWidget(LBLparsestate);
  labels->addSpacing(24);
  labels->addWidget(new QLabel("File:", PanelStatus));
  // The stretch gives the file name the spare width and keeps the Cancel button at the right edge.
  labels->addWidget(LBLFileName, 1);
  labels->addWidget(BTCancelLoad);
  auto* layout = new QVBoxLayout(PanelStatus);
  layout->setContentsMargins(6, 2, 6, 3);
  layout->setSpacing(2);
  layout->addLayout(labels);
  layout->addWidget(ProgressBar);
  return PanelStatus;
}

// The menu owns the action it returns. A checkable item flips its mark by itself when triggered,
// before the triggered signal is sent. Nothing is connected here.
QAction* TMainForm::AddItem(QMenu* menu, const char* caption, bool checkable) {
  QAction* item = menu->addAction(caption);
  item->setCheckable(checkable);
  return item;
}

// The order of these calls is the order of the menus in the menu bar.
void TMainForm::BuildMenu() {
  BuildFileMenu();
  BuildSceneMenu();
  BuildVUMenu();
  BuildHelpMenu();
}

void TMainForm::BuildFileMenu() {
  MN_File = menuBar()->addMenu("File");
  MN_OpenFile = MN_File->addMenu("Open ...");
  MN_OpenObjFile = AddItem(MN_OpenFile, "OBJ file");
  MN_OpenObjFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  // A submenu that starts out empty; the file entries are not created here.
  MN_RecentFiles = MN_File->addMenu("Recent files");
  MN_File->addSeparator();
  MN_SaveCopyP3DFile = AddItem(MN_File, "Save as P3D optimized binary file");
  MN_LoadCopyP3DFile = AddItem(MN_File, "Load P3D optimized binary file");
  MN_File->addSeparator();
  MN_Copytoclipboard = AddItem(MN_File, "Copy rendered 3D scene to clipboard");
  MN_Copytoclipboard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  MN_SaveCapture = AddItem(MN_File, "Capture rendered 3D scene and save as...");
  MN_File->addSeparator();
  MN_SaveAsJava = AddItem(MN_File, "Save as Java file (special for my applets)");
  MN_File->addSeparator();
  MN_RemoveAllRecentFiles = AddItem(MN_File, "Remove all recent files");
  MN_File->addSeparator();
  MN_Quit = AddItem(MN_File, "Quit");
  MN_Quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void TMainForm::BuildSceneMenu() {
  MN_Scene = menuBar()->addMenu("Scene");
  MN_Realtimedepthupdatecamera = AddItem(MN_Scene, "Realtime depth update (camera)", true);
  MN_Wiredrenderingwhencameramoves = AddItem(MN_Scene, "Wired rendering while camera moves", true);
  MN_Invertcameramovement = AddItem(MN_Scene, "Invert camera movement", true);
  MN_Zoomautoafterloadingfile = AddItem(MN_Scene, "Zoom auto after loading file", true);
  MN_Scene->addSeparator();
  MN_FitView = AddItem(MN_Scene, "Fit view");
  // F and P are shortcuts without a modifier and work across the window, but an editable field
  // with the focus, such as the pixel-per-unit box, takes the letter as text. For the checkable
  // Palm colours item, the key toggles the mark just as a click does.
  MN_FitView->setShortcut(QKeySequence(Qt::Key_F));
  MN_PalmColours = AddItem(MN_Scene, "Palm colours", true);
  MN_PalmColours->setShortcut(QKeySequence(Qt::Key_P));
  MN_Scene->addSeparator();
  MN_ClearScene = AddItem(MN_Scene, "Clear");
  MN_Scene->addSeparator();
  MN_Optimzevertices = AddItem(MN_Scene, "Optimize vertices");
  MN_Scene->addSeparator();
  MN_Showelementlist = AddItem(MN_Scene, "Show element list");
}

// None of these items is checkable: each is a one-time command. The separators set apart exports
// of the loaded object, work with <Q3D> files, camera paths and file splitting.
void TMainForm::BuildVUMenu() {
  QV1 = menuBar()->addMenu("VU++");
  MN_ExporttoPalmDBQVformat = AddItem(QV1, "Export loaded 3D object to Palm Database (VU++ format)");
  Exportloaded3Dobjecttobinaryfile1 = AddItem(QV1, "Export loaded 3D object to binary file (*.bin)");
  QV1->addSeparator();
  MN_SaveToBinaryQVformat = AddItem(QV1, "Save loaded 3D object to <Q3D>");
  MN_PackBinary3DfileintoPalmDatabase = AddItem(QV1, "Pack <Q3D> 3D files into Palm Database (VU++ format)");
  PackQ3D3Dfilestobinaryfilebinary = AddItem(QV1, "Pack <Q3D> 3D files to binary file (*.bin)");
  QV1->addSeparator();
  MN_Savelinebinarycamerapath = AddItem(QV1, "Save line as binary camera path");
  MN_SaveREVERSEDlinebinarycamerapath = AddItem(QV1, "Save REVERSED line as binary camera path");
  QV1->addSeparator();
  Splitfileinpartsof64kbyte = AddItem(QV1, "Split file in parts of 64kb");
}

void TMainForm::BuildHelpMenu() {
  MN_Help = menuBar()->addMenu("Help");
  MN_Features = AddItem(MN_Help, "Features");
  MN_About = AddItem(MN_Help, "About");
}
