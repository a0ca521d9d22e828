// The main window with its workbench: menus, loading, the view, the light
// panel, dropping and closing.
#include <gtest/gtest.h>

#include <numbers>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

#include "DrawingZone.h"
#include "FormAbout.h"
#include "FormOBJOptionsIn.h"
#include "FormPDBoptions.h"
#include "Forms.h"
#include "MainForm.h"
#include "TestPrompts.h"
#include "TestSupport.h"
#include "platform/ImageFile.h"
#include "platform/IniFile.h"
#include "render/Renderer.h"
#include "render/Viewer.h"
#include "scene/Structure3D.h"

using guitest::TestPrompts;
using testsupport::TempDir;

namespace {

// A textured square and a triangle of a second, untextured material.
void WriteTexturedModel(const TempDir& dir) {
  // An odd x + y gives red and an even one near-white, so pixel (0,0) is 250,250,250 and pixel
  // (1,0) is 200,40,40. Neither is the grey of the background, which keeps the square
  // distinguishable from it.
  TBitmap24 texture(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      texture.SetPixel(x, y, (x + y) % 2 ? MakeColor(200, 40, 40) : MakeColor(250, 250, 250));
  // A failed ASSERT here returns from this helper alone; the calling test is marked failed but
  // runs on.
  ASSERT_TRUE(ImageFile::WriteBMP(dir.File("checker.bmp"), texture));
  // The material file names the bitmap without a folder, and the model names the material file the
  // same way, so the three files have to sit side by side in the temporary folder.
  testsupport::WriteText(dir.File("model.mtl"),
                         "newmtl painted\nKd 1 1 1\nmap_Kd checker.bmp\n"
                         "newmtl plain\nKd 0.2 0.6 0.2\n");
  // OBJ indices start at 1. The square is two triangles sharing corners 1 and 3, and the tip face
  // "1 2 5" gives no texture indices. That makes 3 faces, 5 vertices and 4 texture vertices, the
  // counts that the tree and scene checks below rely on.
  testsupport::WriteText(dir.File("model.obj"),
                         "mtllib model.mtl\n"
                         "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nv 0 0 1\n"
                         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                         "g front\nusemtl painted\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n"
                         "g tip\nusemtl plain\nf 1 2 5\n");
}

// Gives each test its own folder, scripted answers and shown window. Tests queue an answer in
// Prompts, run a command on Form, then look at the widgets, the renderer or the recorded titles
// and messages.
class MainWindow : public ::testing::Test {
protected:
  // The dialogs are created after the main form, which they are attached to, and before the first
  // show, because that show already needs the About box.
  void SetUp() override {
    Form = std::make_unique<TMainForm>(Prompts, ConfigFile());
    CreateForms(*Form, Prompts);
    Form->resize(900, 700);
    Form->show();
    // The first show opens the About box (first start) once the window is up.
    QTest::qWait(20);
  }

  // The path lies in the test's own folder, so no settings carry over from another test. Until a
  // window closes the file does not exist, and a second window given this path still counts as a
  // first start.
  std::string ConfigFile() const { return Dir.File("RenderingConfig.ini"); }

  // Opens a model through the import command, pressing OK in its options dialog.
  void Open(const std::string& fileName) {
    // The answer must be queued before the call, since the dialog runs inside OpenModel. Without a
    // queued answer the import counts as cancelled, which CancellingTheImportOptionsChangesNothing
    // uses.
    Prompts.Dialogs.push_back(guitest::PressOk);
    Form->Bench().OpenModel(fileName);
    QTest::qWait(10);
  }

  // Returns the captions one level below the root, not those of the root itself. With no scene
  // loaded topLevelItem(0) is null and the list stays empty.
  QStringList TopLevelTree() const {
    QStringList texts;
    QTreeWidgetItem* root = Form->TreeScene->topLevelItem(0);
    for (int k = 0; root && k < root->childCount(); ++k) texts << root->child(k)->text(0);
    return texts;
  }

  // Returns by value, so a test can keep one picture and compare it with what the renderer draws
  // later.
  TBitmap24 Picture() { return Form->Bench().Renderer().FrameBuffer; }

  // A second window, opened on the textured model as at start; `beforeShow`
  // sees it before it shows.
  std::unique_ptr<TMainForm> StartWithModel(TestPrompts& prompts,
                                            const std::function<void(TMainForm&)>& beforeShow = {}) {
    // Rewrites the same three files in the fixture's folder, so a test can go on to use model.obj
    // without writing it itself.
    WriteTexturedModel(Dir);
    auto form = std::make_unique<TMainForm>(prompts, ConfigFile());
    CreateForms(*form, prompts);
    // The start file has to be set before show(), because the load is part of the first start of
    // the window.
    form->SetStartFile(QString::fromStdString(Dir.File("model.obj")));
    // An empty std::function tests as false, so callers without a hook skip this. The hook runs
    // after the forms exist and before anything is painted, which is the moment to install an
    // event filter.
    if (beforeShow) beforeShow(*form);
    form->show();
    QTest::qWait(20);
    return form;
  }

  // Plays a whole left-button drag on the drawing zone, with positions in the zone's own
  // coordinates. What it does to the view depends on the mouse mode the test has chosen
  // beforehand.
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(Form->DrawingZone, Qt::LeftButton, {}, from);
    // A move is caused by no button, hence NoButton, while the held button is reported separately
    // as LeftButton. Without the latter the event would describe a plain hover.
    QMouseEvent move(QEvent::MouseMove, to, Form->DrawingZone->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Form->DrawingZone, &move);
    // The picture for a move is drawn when the event loop runs, so this draws the moving state
    // before the release ends the drag.
    QCoreApplication::processEvents();
    QTest::mouseRelease(Form->DrawingZone, Qt::LeftButton, {}, to);
  }

  // Members are destroyed in reverse order: the window goes first, then the prompts it was given a
  // reference to, and last the folder holding its files.
  TempDir Dir;
  TestPrompts Prompts;
  std::unique_ptr<TMainForm> Form;
};

// Separators have no useful text, so they appear as "-". This lets one list comparison check
// captions, order and grouping together.
QStringList Captions(QMenu* menu) {
  QStringList captions;
  for (QAction* item : menu->actions()) captions << (item->isSeparator() ? "-" : item->text());
  return captions;
}

}  // namespace

// Compares complete lists, so an item that is added, dropped, renamed or moved fails the test, and
// so does a misplaced separator.
TEST_F(MainWindow, HasEveryMenuItemInOrder) {
  EXPECT_EQ(Form->windowTitle(), "VU++ 3D Object Converter");
  QStringList menus;
  for (QAction* menu : Form->menuBar()->actions()) menus << menu->text();
  EXPECT_EQ(menus, QStringList({"File", "Scene", "VU++", "Help"}));

  EXPECT_EQ(Captions(Form->MN_File),
            QStringList({"Open ...", "Recent files", "-", "Save as P3D optimized binary file",
                         "Load P3D optimized binary file", "-", "Copy rendered 3D scene to clipboard",
                         "Capture rendered 3D scene and save as...", "-",
                         "Save as Java file (special for my applets)", "-", "Remove all recent files", "-", "Quit"}));
  EXPECT_EQ(Captions(Form->MN_OpenFile), QStringList({"OBJ file"}));
  EXPECT_EQ(Form->MN_Copytoclipboard->shortcut(), QKeySequence("Ctrl+C"));
  EXPECT_EQ(Form->MN_Quit->shortcut(), QKeySequence("Ctrl+Q"));
  EXPECT_EQ(Form->MN_FitView->shortcut(), QKeySequence("F"));
  EXPECT_EQ(Form->MN_PalmColours->shortcut(), QKeySequence("P"));
  EXPECT_EQ(Form->MN_OpenObjFile->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(Captions(Form->MN_Scene),
            QStringList({"Realtime depth update (camera)", "Wired rendering while camera moves",
                         "Invert camera movement", "Zoom auto after loading file", "-", "Fit view", "Palm colours",
                         "-", "Clear", "-",
                         "Optimize vertices", "-", "Show element list"}));
  // Holds one flag per action, separators included, so positions match the caption list above: the
  // first four items and the seventh, "Palm colours", can be ticked.
  std::vector<bool> checkable;
  for (QAction* item : Form->MN_Scene->actions()) checkable.push_back(item->isCheckable());
  EXPECT_EQ(checkable,
            std::vector<bool>({true, true, true, true, false, false, true, false, false, false, false, false, false}));
  EXPECT_EQ(Captions(Form->QV1),
            QStringList({"Export loaded 3D object to Palm Database (VU++ format)",
                         "Export loaded 3D object to binary file (*.bin)", "-", "Save loaded 3D object to <Q3D>",
                         "Pack <Q3D> 3D files into Palm Database (VU++ format)",
                         "Pack <Q3D> 3D files to binary file (*.bin)", "-", "Save line as binary camera path",
                         "Save REVERSED line as binary camera path", "-", "Split file in parts of 64kb"}));
  EXPECT_EQ(Captions(Form->MN_Help), QStringList({"Features", "About"}));
  EXPECT_EQ(Captions(Form->PopupMenuTreeScene), QStringList({"View texture"}));
}

// Nothing is opened or clicked here. The values are those of a window started without a
// configuration file.
TEST_F(MainWindow, StartsWithTheFirstLaunchStateAndTheAboutBox) {
  EXPECT_EQ(Prompts.DialogTitles, std::vector<std::string>({"About"}));
  EXPECT_EQ(Form->Forms.FormAbout->Image->pixmap().size(), QSize(595, 454));
  EXPECT_FALSE(Form->MN_Realtimedepthupdatecamera->isChecked());
  EXPECT_TRUE(Form->MN_Wiredrenderingwhencameramoves->isChecked());
  EXPECT_FALSE(Form->MN_Invertcameramovement->isChecked());
  EXPECT_TRUE(Form->MN_Zoomautoafterloadingfile->isChecked());
  EXPECT_EQ(Form->LBLparsestate->text(), "Ready");
  EXPECT_EQ(Form->LBLFileName->text(), "none");
  EXPECT_EQ(Form->TreeScene->topLevelItemCount(), 0);
  EXPECT_TRUE(Form->BTcmdFreeze->isChecked());
  EXPECT_TRUE(Form->RBCamera->isChecked());
  // The bars count in tenths: position 2 is shown as 0.2 and position 10 as 1.0.
  EXPECT_EQ(Form->TBAmbiantLight->value(), 2);
  EXPECT_EQ(Form->TBDiffuseLight->value(), 10);
  EXPECT_EQ(Form->LBAmbiantLight->text(), "0.2");
  EXPECT_EQ(Form->LBDiffuseLight->text(), "1.0");
  EXPECT_EQ(Form->CBPixelPerUnit->currentText(), "40");
  EXPECT_EQ(Form->CBDiffuseLightModel->currentText(), "Flat");
  EXPECT_TRUE(Form->MemoReport->isReadOnly());
  EXPECT_TRUE(Form->MemoReport->font().fixedPitch() || QFontInfo(Form->MemoReport->font()).fixedPitch());
  // The drawing zone shows the frame buffer, which follows the zone's size.
  const TBitmap24& frame = Form->Bench().Renderer().FrameBuffer;
  EXPECT_EQ(frame.Width(), Form->DrawingZone->width());
  EXPECT_EQ(frame.Height(), Form->DrawingZone->height());
  // No model is loaded, so a pixel near the corner shows the default grey background.
  EXPECT_EQ(frame.Pixel(5, 5), 0x808080u);
}

TEST_F(MainWindow, OpeningAModelFillsTreeReportAndPicture) {
  WriteTexturedModel(Dir);
  // Taken before the load, so the last check can tell that the model really reached the picture.
  const TBitmap24 empty = Picture();
  Open(Dir.File("model.obj"));

  EXPECT_EQ(Prompts.DialogTitles.back(), "WAVEFRONT (OBJ) Format Importation Options");
  EXPECT_EQ(Form->LBLFileName->text().toStdString(), Dir.File("model.obj"));
  EXPECT_EQ(Form->LBLparsestate->text(), "Ready");
  QStringList report = Form->MemoReport->toPlainText().split('\n');
  // The first report line names the file with its full path in quotes, so the report must start
  // afresh with this load.
  EXPECT_EQ(report.front().toStdString(), "Parsing file \"" + Dir.File("model.obj") + "\"...");
  EXPECT_TRUE(report.contains("Parsing file complete."));

  ASSERT_EQ(Form->TreeScene->topLevelItemCount(), 1);
  QTreeWidgetItem* root = Form->TreeScene->topLevelItem(0);
  EXPECT_EQ(root->text(0), "Scene");
  EXPECT_TRUE(root->isExpanded());
  EXPECT_TRUE(root->font(0).bold());
  // Six counting nodes come first, then one node per group of the file. Materials count 3 although
  // the file defines two, because one entry stands ahead of them; "painted" is therefore at index
  // 1, not 0.
  EXPECT_EQ(TopLevelTree(), QStringList({"(3) Elements", "(3) Materials", "(5) Vertices", "(0) Normal Vertices",
                                         "(4) Texture Vertices", "(0) Param Space Vertices", "front", "tip"}))
      << TopLevelTree().join(" | ").toStdString();
  QTreeWidgetItem* materials = root->child(1);
  // Bold type marks the root and the material names, while the counting nodes between them stay in
  // normal type.
  EXPECT_FALSE(materials->font(0).bold());
  EXPECT_TRUE(materials->child(1)->font(0).bold());
  EXPECT_EQ(materials->child(1)->text(0), "painted");
  EXPECT_EQ(materials->child(1)->child(3)->text(0), "Diffuse Texture = \"checker.bmp\"");
  // A successful import also enters the file in the recent list, under its full path.
  EXPECT_EQ(Form->MN_RecentFiles->actions().size(), 1);
  EXPECT_EQ(Form->MN_RecentFiles->actions()[0]->text().toStdString(), Dir.File("model.obj"));

  EXPECT_FALSE(Picture() == empty);
}

TEST_F(MainWindow, ViewTextureIsOfferedOnTextureNodesOnly) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  // Walks from the root to the materials node, then to "painted", which is the second entry. Its
  // child 3 is the diffuse texture line and its child 0 a property without a texture.
  QTreeWidgetItem* painted = Form->TreeScene->topLevelItem(0)->child(1)->child(1);
  struct Case {
    QTreeWidgetItem* node;
    bool offered;
  };
  // The popup handler decides from the current item, so each case selects a node and calls the
  // handler directly, without opening a menu on screen.
  for (Case c : {Case{painted->child(3), true}, Case{painted->child(0), false}, Case{painted, false},
                 Case{Form->TreeScene->topLevelItem(0), false}}) {
    Form->TreeScene->setCurrentItem(c.node);
    Form->PopupMenuTreeScenePopup();
    EXPECT_EQ(Form->PMN_Viewtexture->isEnabled(), c.offered) << c.node->text(0).toStdString();
  }
  // The loop ended on the root, which left the command disabled. The texture node is selected
  // again and the handler run once more to enable it before the trigger.
  Form->TreeScene->setCurrentItem(painted->child(3));
  Form->PopupMenuTreeScenePopup();
  Prompts.Dialogs.push_back(guitest::PressOk);
  Form->PMN_Viewtexture->trigger();
  EXPECT_EQ(Prompts.DialogTitles.back(), "Texture Preview");
}

TEST_F(MainWindow, CancellingTheImportOptionsChangesNothing) {
  WriteTexturedModel(Dir);
  // Calls OpenModel directly instead of Open, so no answer is queued and the options dialog ends
  // as cancelled. The file label, recent list and tree must all be as they were at the start.
  Form->Bench().OpenModel(Dir.File("model.obj"));
  EXPECT_EQ(Form->LBLFileName->text(), "none");
  EXPECT_TRUE(Form->MN_RecentFiles->actions().isEmpty());
  EXPECT_EQ(Form->TreeScene->topLevelItemCount(), 0);
}

TEST_F(MainWindow, ADragInRotateModeTurnsTheCamera) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  const TBitmap24 before = Picture();
  // The window starts in freeze mode, where a drag has no effect, so the mode is switched first.
  Form->BTcmdRotate->click();
  EXPECT_EQ(Form->Viewer().MouseMode, mmRotate);
  const QPoint centre(Form->DrawingZone->width() / 2, Form->DrawingZone->height() / 2);
  // The drag goes sideways and down at once, so a single gesture has to change both yaw and pitch.
  // Taking an eighth of the zone keeps the end point inside it at any window size.
  Drag(centre, centre + QPoint(Form->DrawingZone->width() / 8, Form->DrawingZone->height() / 8));
  EXPECT_NE(Form->Viewer().CamYaw, 0.0);
  EXPECT_NE(Form->Viewer().CamPitch, 0.0);
  EXPECT_FALSE(Picture() == before);
  // Released: solid again, not the outlines shown while moving.
  EXPECT_EQ(Form->Bench().Renderer().RenderMode, rmSolid);
}

TEST_F(MainWindow, MovesQueuedDuringAPictureGiveOnePictureAtTheLastPosition) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  Form->BTcmdRotate->click();
  TViewer& viewer = Form->Viewer();
  int pictures = 0;
  // The original target is kept and still called, so the window goes on showing pictures while
  // they are counted.
  TPaintTarget show = viewer.PaintTarget;
  viewer.PaintTarget = [&](const TBitmap24& frame) {
    ++pictures;
    show(frame);
  };
  const int w = Form->DrawingZone->width(), h = Form->DrawingZone->height();
  QTest::mousePress(Form->DrawingZone, Qt::LeftButton, {}, QPoint(w / 2, h / 2));
  // Reset after the press, so that a picture drawn by the press itself is not counted.
  pictures = 0;
  // The three moves reach the zone one after another with no event loop run in between, so their
  // drawing is still pending when the loop ends. The last position, w / 4, is the one that must
  // count.
  for (int x : {w / 2 + 10, w / 2 + 20, w / 4}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, h / 2), Form->DrawingZone->mapToGlobal(QPointF(x, h / 2)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Form->DrawingZone, &move);
  }
  // Draws the pending moves: one picture for three of them, not three.
  QCoreApplication::processEvents();
  EXPECT_EQ(pictures, 1);
  // Dragging across the full width is one whole turn, and leftwards is positive. With w = 800 the
  // pointer goes from 400 to 200, giving 2π · 200 / 800 = π/2. The second w / 4 is an integer
  // division because the event position was computed that way.
  EXPECT_NEAR(Form->Viewer().CamYaw, 2 * std::numbers::pi * (w / 2.0 - w / 4) / w, 1e-9);
  QTest::mouseRelease(Form->DrawingZone, Qt::LeftButton, {}, QPoint(w / 4, h / 2));
}

// No mode button is clicked, since freeze is the mode at start. The same drag that turns the
// camera in rotate mode must leave both the yaw and the pixels untouched.
TEST_F(MainWindow, FreezeModeIgnoresDrags) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  const TBitmap24 before = Picture();
  const QPoint centre(Form->DrawingZone->width() / 2, Form->DrawingZone->height() / 2);
  Drag(centre, centre + QPoint(40, 30));
  EXPECT_EQ(Form->Viewer().CamYaw, 0.0);
  EXPECT_TRUE(Picture() == before);
}

TEST_F(MainWindow, LightTrackBarsSetTheirLabelsAndLevels) {
  struct Case {
    QSlider* bar;
    QLabel* label;
    int position;
    const char* caption;
  };
  // The order matters. The diffuse bar already stands at 10, so setting 10 again signals no change
  // and the label keeps its initial "1.0". After going to 3 and back, the label is written anew
  // and reads "1".
  const Case cases[] = {{Form->TBAmbiantLight, Form->LBAmbiantLight, 0, "0"},
                        {Form->TBAmbiantLight, Form->LBAmbiantLight, 7, "0.7"},
                        {Form->TBDiffuseLight, Form->LBDiffuseLight, 10, "1.0"},
                        {Form->TBDiffuseLight, Form->LBDiffuseLight, 3, "0.3"},
                        {Form->TBDiffuseLight, Form->LBDiffuseLight, 10, "1"}};
  for (const Case& c : cases) {
    c.bar->setValue(c.position);
    EXPECT_EQ(c.label->text(), c.caption) << c.position;
  }
  // The last positions set were 7 and 10, which reach the renderer as tenths: 0.7 and 1.0.
  EXPECT_DOUBLE_EQ(Form->Bench().Renderer().AmbientLevel, 0.7);
  EXPECT_DOUBLE_EQ(Form->Bench().Renderer().DiffuseLevel, 1.0);
}

TEST_F(MainWindow, ViewControlsReachTheViewer) {
  Form->CBPixelPerUnit->setCurrentIndex(6);
  // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
  // it itself. The light model box below needs no such step.
  emit Form->CBPixelPerUnit->activated(6);
  EXPECT_DOUBLE_EQ(Form->Bench().Renderer().PixelPerUnit, 70.0);
  Form->CBDiffuseLightModel->setCurrentIndex(1);
  EXPECT_EQ(Form->Bench().Renderer().DiffuseModel, dmInterpolated);
  Form->RBlight->click();
  EXPECT_EQ(Form->Viewer().ApplyTo, atLight);
  // Locking the two together leaves nothing to choose between camera and light, so both radio
  // buttons are disabled until the second click unlocks them.
  Form->BTLockCamAndLight->click();
  EXPECT_TRUE(Form->Viewer().LightFollowsCamera);
  EXPECT_FALSE(Form->RBCamera->isEnabled());
  EXPECT_FALSE(Form->RBlight->isEnabled());
  Form->BTLockCamAndLight->click();
  EXPECT_TRUE(Form->RBCamera->isEnabled());
  Form->MN_Invertcameramovement->trigger();
  EXPECT_TRUE(Form->MN_Invertcameramovement->isChecked());
  EXPECT_TRUE(Form->Viewer().InvertCamMovement);

  // The colour must be set before the click, because the colour prompt is answered from it during
  // the click.
  Prompts.ChosenColor = QColor(10, 20, 30);
  Form->BTBackColor->click();
  EXPECT_EQ(Form->Bench().Renderer().BackColor, MakeColor(10, 20, 30));
  EXPECT_EQ(Form->PrevBackColor->palette().color(QPalette::Window), QColor(10, 20, 30));
  // With no model loaded, a corner pixel shows the background, which proves that the new colour
  // was drawn and not merely stored.
  EXPECT_EQ(Picture().Pixel(3, 3), MakeColor(10, 20, 30));
}

TEST_F(MainWindow, CopyPutsThePictureOnTheClipboard) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  Form->MN_Copytoclipboard->trigger();
  const TBitmap24& frame = Form->Bench().Renderer().FrameBuffer;
  QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(frame.Width(), frame.Height()));
  // Compares one pixel at the centre, where the model is, channel by channel. A red and blue swap
  // on the way to the clipboard would show on a coloured pixel.
  const int x = frame.Width() / 2, y = frame.Height() / 2;
  EXPECT_EQ(copied.pixelColor(x, y),
            QColor(ColorR(frame.Pixel(x, y)), ColorG(frame.Pixel(x, y)), ColorB(frame.Pixel(x, y))));
  // A successful copy is silent: no message box confirms it.
  EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(MainWindow, ClosingWritesTheConfiguration) {
  // These two settings start as off and on, so each is flipped away from its default. A file
  // holding plain defaults would then fail the checks.
  Form->MN_Realtimedepthupdatecamera->trigger();
  Form->MN_Wiredrenderingwhencameramoves->trigger();
  Prompts.ChosenColor = QColor(0, 0, 255);
  Form->BTWireColor->click();
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  Form->close();

  IniFile ini(ConfigFile());
  // Each default passed to ReadBool is the opposite of the expected value, so a missing key fails
  // the check instead of passing by accident.
  EXPECT_FALSE(ini.ReadBool("Global", "FirstLaunch", true));
  EXPECT_TRUE(ini.ReadBool("Config", "RealTimeDepthUpdate", false));
  EXPECT_FALSE(ini.ReadBool("Config", "WiredWhileMoving", true));
  EXPECT_FALSE(ini.ReadBool("Config", "InvertCamMovement", true));
  EXPECT_TRUE(ini.ReadBool("Config", "ZoomAutoAfterLoading", false));
  EXPECT_EQ(ini.ReadInteger("Config", "BackColor", 0), 0x808080);
  // Colours are stored with blue in the high byte and red in the low one, so pure blue (0, 0, 255)
  // becomes 0xFF0000. The grey 0x808080 reads the same in either order.
  EXPECT_EQ(ini.ReadInteger("Config", "WireColor", 0), 0xFF0000);
  EXPECT_EQ(ini.ReadString("Files", "F00", ""), Dir.File("model.obj"));

  // The next start reads it back and shows no About box.
  TestPrompts again;
  // Uses the same path as the closed window and fresh prompts, so the titles recorded in `again`
  // come from this start alone.
  TMainForm next(again, ConfigFile());
  CreateForms(next, again);
  next.show();
  QTest::qWait(20);
  EXPECT_TRUE(again.DialogTitles.empty());
  EXPECT_TRUE(next.MN_Realtimedepthupdatecamera->isChecked());
  EXPECT_FALSE(next.MN_Wiredrenderingwhencameramoves->isChecked());
  EXPECT_EQ(next.PrevWireColor->palette().color(QPalette::Window), QColor(0, 0, 255));
  ASSERT_EQ(next.MN_RecentFiles->actions().size(), 1);
}

TEST_F(MainWindow, ClosingWhileALoadIsRunningWaitsForTheLoad) {
  WriteTexturedModel(Dir);
  // The load lets pending events run while it works; the close comes then.
  QTimer::singleShot(0, Form.get(), [this] { Form->close(); });
  Open(Dir.File("model.obj"));
  // The close was refused, not postponed: the window is still visible after Open has returned and
  // the model is loaded.
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Form->LBLFileName->text().toStdString(), Dir.File("model.obj"));
  // The configuration is written by a close that goes through, so a refused one must leave no file
  // behind. The folder was fresh, hence the file can't come from earlier.
  EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
  Form->close();
  EXPECT_TRUE(std::filesystem::exists(ConfigFile()));
}

namespace {

// Three grids of 150 × 150 quads, each of its own material: over the
// scene's capacity, so the load reduces them part by part.
void WriteModelToReduce(const TempDir& dir) {
  std::string text;
  // 151 points per side make 150 quads per side. Three grids give 3 · 151² = 68403 vertices and 3
  // · 150² = 67500 quads.
  constexpr int n = 151;
  for (int m = 0; m < 3; ++m) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        text += "v " + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(m) + "\n";
    text += "usemtl part" + std::to_string(m) + "\n";
    for (int j = 0; j + 1 < n; ++j)
      for (int i = 0; i + 1 < n; ++i) {
        // Vertex numbers run on across the grids and start at 1, with i moving fastest, exactly as
        // the points were written. The first quad of the second grid (m = 1, i = j = 0) starts at
        // 22801 + 1 = 22802.
        const int a = m * n * n + j * n + i + 1;
        // The corners go round the quad, not row by row: the very first one is "1 2 153 152".
        // Listing a + n before a + n + 1 would give a crossed quad.
        text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 1) + " " +
                std::to_string(a + n) + "\n";
      }
  }
  testsupport::WriteText(dir.File("large.obj"), text);
}

}  // namespace

// Cancel, clicked as soon as the busy bar shows, stops the reduction: the
// load ends with its message and an empty scene, as any failed load, and
// the window takes input and loads again.
TEST_F(MainWindow, CancelStopsALongReduction) {
  WriteTexturedModel(Dir);
  WriteModelToReduce(Dir);
  // A model is loaded first, so the empty scene checked later must come from the cancelled load
  // and can't be left over from the start.
  Open(Dir.File("model.obj"));
  // Drops what earlier steps reported, so the count of one below refers to the cancelled load.
  Prompts.Messages.clear();
  bool clicked = false;
  QTimer whenBusy;
  // The test is stuck inside Open while the load runs, so the click has to come from a timer that
  // fires whenever the load lets events through.
  QObject::connect(&whenBusy, &QTimer::timeout, [&] {
    // The timer repeats, so this waits for the button to appear and then makes sure it is clicked
    // a single time.
    if (clicked || !Form->BTCancelLoad->isVisible()) return;
    // A QProgressBar whose range is 0 to 0 shows a busy animation instead of a percentage; the
    // maximum is how the test recognises it.
    EXPECT_EQ(Form->ProgressBar->maximum(), 0) << "the busy bar";
    clicked = true;
    QTest::mouseClick(Form->BTCancelLoad, Qt::LeftButton);
  });
  whenBusy.start(0);
  Open(Dir.File("large.obj"));
  whenBusy.stop();

  // Checked first and fatally: if the click never happened, the load was not cancelled and the
  // checks after it would mislead.
  ASSERT_TRUE(clicked) << "the load never showed its busy bar";
  ASSERT_EQ(Prompts.Messages.size(), 1u);
  EXPECT_EQ(Prompts.Messages[0], (TMessage{TMessageKind::Information, "Load cancelled."}));
  EXPECT_FALSE(Form->MemoReport->toPlainText().contains("reduced from"));
  EXPECT_EQ(Form->Bench().Scene().ElementCount, 0);
  EXPECT_EQ(Form->LBLFileName->text(), "none");
  EXPECT_EQ(Form->LBLparsestate->text(), "Ready");
  EXPECT_FALSE(Form->BTCancelLoad->isVisible());
  // The bar must get a real range back, otherwise it would go on showing the busy animation.
  EXPECT_GT(Form->ProgressBar->maximum(), 0);

  // Unticked beforehand, so that a ticked button can only be the work of the mouse click and shows
  // that the window takes input again.
  Form->BTcmdRotate->setChecked(false);
  QTest::mouseClick(Form->BTcmdRotate, Qt::LeftButton);
  EXPECT_TRUE(Form->BTcmdRotate->isChecked()) << "a click after the load";
  Open(Dir.File("model.obj"));
  EXPECT_EQ(Form->LBLFileName->text().toStdString(), Dir.File("model.obj"));
  EXPECT_EQ(Form->Bench().Scene().ElementCount, 3);
}

TEST_F(MainWindow, ARecentFileReopensThroughTheImport) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  // Clearing empties the tree and the file label but keeps the recent list, whose first entry is
  // used next.
  Form->MN_ClearScene->trigger();
  EXPECT_EQ(Form->TreeScene->topLevelItemCount(), 0);
  EXPECT_EQ(Form->LBLFileName->text(), "none");
  Prompts.Dialogs.push_back(guitest::PressOk);
  Form->MN_RecentFiles->actions()[0]->trigger();
  EXPECT_EQ(Form->LBLFileName->text().toStdString(), Dir.File("model.obj"));
  EXPECT_EQ(Form->TreeScene->topLevelItemCount(), 1);
}

TEST_F(MainWindow, AStartFileOpensWithoutTheOptionsDialog) {
  // Separate prompts keep this window's titles apart from those of the fixture's own window. That
  // window has not closed and so has written no configuration, which is why this start shows the
  // About box as well.
  TestPrompts prompts;
  const std::unique_ptr<TMainForm> form = StartWithModel(prompts);
  // The exact list matters: an options dialog for the model would add a second title.
  EXPECT_EQ(prompts.DialogTitles, std::vector<std::string>({"About"}));
  EXPECT_EQ(form->LBLFileName->text().toStdString(), Dir.File("model.obj"));
}

// The frames the renderer had drawn when the drawing zone first painted a
// picture.
class FirstPicture : public QObject {
public:
  // Keeps a reference, so the renderer has to outlive the filter's use.
  explicit FirstPicture(const TRenderer& renderer) : renderer_(renderer) {}
  // Zero also means "no picture seen yet". A paint that comes before the renderer has drawn
  // anything leaves it at zero, and a later paint is taken instead.
  int64_t FramesBefore = 0;

protected:
  // An event filter runs before the watched widget handles the event, so the count holds the
  // frames drawn ahead of that paint. Returning false lets the zone paint as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && FramesBefore == 0) FramesBefore = renderer_.FramesDrawn();
    return false;
  }

private:
  const TRenderer& renderer_;
};

// The window opened with a model draws it once before it first shows it,
// although the load runs while the zone takes its first size; then once per
// change, a second load with its view included.
TEST_F(MainWindow, AStartFileIsDrawnOnceBeforeItIsShownThenOncePerChange) {
  // The prompts and the filter are declared before the form, so they are destroyed after it.
  TestPrompts prompts;
  std::unique_ptr<FirstPicture> picture;
  const std::unique_ptr<TMainForm> form = StartWithModel(prompts, [&](TMainForm& f) {
    // Installed through the hook, because after show() the first paint may already be over.
    picture = std::make_unique<FirstPicture>(f.Bench().Renderer());
    f.DrawingZone->installEventFilter(picture.get());
  });
  ASSERT_EQ(form->LBLFileName->text().toStdString(), Dir.File("model.obj"));
  // The first paint may come later than the wait in StartWithModel, so this waits for it rather
  // than reading a count of zero.
  ASSERT_TRUE(QTest::qWaitFor([&] { return picture->FramesBefore > 0; }));
  EXPECT_EQ(picture->FramesBefore, 1);

  const TRenderer& renderer = form->Bench().Renderer();
  const int64_t shown = renderer.FramesDrawn();
  // One step up from the current value guarantees a real change; setting the same value again
  // would signal nothing and draw nothing.
  form->TBAmbiantLight->setValue(form->TBAmbiantLight->value() + 1);
  EXPECT_EQ(renderer.FramesDrawn(), shown + 1);
  prompts.Dialogs.push_back(guitest::PressOk);
  form->Bench().OpenModel(Dir.File("model.obj"));
  // Loading and fitting the view belong to one change here: the count is 2 above the start, one
  // for the light and one for the whole second load.
  EXPECT_EQ(renderer.FramesDrawn(), shown + 2);
}

TEST_F(MainWindow, ADroppedObjFileGoesThroughTheOptionsDialog) {
  WriteTexturedModel(Dir);
  // The drag events keep a pointer to this object and don't own it, so it has to live until both
  // have been sent.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Dir.File("model.obj")))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(Form.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
  // Queued before the drop is sent, because the options dialog may open as soon as the drop is
  // handled.
  Prompts.Dialogs.push_back(guitest::PressOk);
  QCoreApplication::sendEvent(Form.get(), &drop);
  QTest::qWait(20);
  EXPECT_EQ(Prompts.DialogTitles.back(), "WAVEFRONT (OBJ) Format Importation Options");
  EXPECT_EQ(Form->LBLFileName->text().toStdString(), Dir.File("model.obj"));
}

// The window takes a drag of what a load opens, whatever the case of its
// extension, and nothing else.
TEST_F(MainWindow, ADragIsTakenForWhatALoadOpens) {
  // None of these files is created, so the window has to decide by name alone. A name without an
  // extension is refused, and so is .q3d, although the program can export that format.
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {{"model.OBJ", true}, {"model.txt", true}, {"scene.P3D", true},
               {"notes.zip", false}, {"model", false}, {"scene.q3d", false}};
  for (const auto& c : cases) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Dir.File(c.name)))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Form.get(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
  }
}

// The Open dialog and a drop load alike: a packed scene by its name, and a
// model whose texture is missing with the warning in the report pane,
// where it stays after the view changes.
TEST_F(MainWindow, TheOpenDialogAndADropLoadAlike) {
  // The material names wood.png, which is never written, so the model loads but its texture can't.
  testsupport::WriteText(Dir.File("lost.mtl"), "newmtl wood\nmap_Kd wood.png\n");
  testsupport::WriteText(Dir.File("lost.obj"), "mtllib lost.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl wood\nf 1 2 3\n");
  const QString warning = "WARNING: Texture \"wood.png\" (map_Kd of material \"wood\") not loaded: ";
  // The command asks twice: the file choice comes from Files and the options dialog from Dialogs.
  // Both answers have to be waiting before the trigger.
  Prompts.Dialogs.push_back(guitest::PressOk);
  Prompts.Files.push_back(TFileChoice{{Dir.File("lost.obj")}, 1});
  Form->MN_OpenObjFile->trigger();
  QTest::qWait(10);
  EXPECT_TRUE(Form->MemoReport->toPlainText().contains(warning)) << Form->MemoReport->toPlainText().toStdString();
  // Resizing changes the view without a new load; the warning must survive it.
  Form->Bench().Viewer().ResizeView(nullptr, 40, 30);
  EXPECT_TRUE(Form->MemoReport->toPlainText().contains(warning));

  // Clearing resets the file label, so finding the name there afterwards proves that the drop
  // loaded the model again.
  Form->MN_ClearScene->trigger();
  Prompts.Dialogs.push_back(guitest::PressOk);
  Form->OpenDroppedFile(QString::fromStdString(Dir.File("lost.obj")));
  QTest::qWait(10);
  EXPECT_EQ(Form->LBLFileName->text().toStdString(), Dir.File("lost.obj"));
  EXPECT_TRUE(Form->MemoReport->toPlainText().contains(warning));

  Prompts.Files.push_back(TFileChoice{{Dir.File("saved.p3d")}, 1});
  Form->MN_SaveCopyP3DFile->trigger();
  Form->MN_ClearScene->trigger();
  // The same Open command takes the packed scene, told apart by its name. No options answer is
  // queued this time, since a packed scene needs none.
  Prompts.Files.push_back(TFileChoice{{Dir.File("saved.p3d")}, 1});
  Form->MN_OpenObjFile->trigger();
  EXPECT_EQ(Form->LBLFileName->text().toStdString(), Dir.File("saved.p3d"));
  EXPECT_EQ(Form->Bench().Scene().ElementCount, 1);
}

TEST_F(MainWindow, APackedSceneSavedFromTheMenuOpensWhenDropped) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  // The save command asks for a file name, which is taken from this queue.
  Prompts.Files.push_back(TFileChoice{{Dir.File("saved.p3d")}, 1});
  Form->MN_SaveCopyP3DFile->trigger();
  ASSERT_FALSE(Prompts.Messages.empty());
  EXPECT_EQ(Prompts.Messages.back(), (TMessage{TMessageKind::Information, "File successfully created."}));

  Form->MN_ClearScene->trigger();
  // No dialog answer is queued: unlike an OBJ file, a dropped packed scene opens without options.
  Form->OpenDroppedFile(QString::fromStdString(Dir.File("saved.p3d")));
  EXPECT_EQ(Form->LBLFileName->text().toStdString(), Dir.File("saved.p3d"));
  EXPECT_EQ(Form->TreeScene->topLevelItemCount(), 1);
  // A packed scene is not a recent OBJ file.
  EXPECT_EQ(Form->MN_RecentFiles->actions().size(), 1);
}

TEST_F(MainWindow, TheExportDialogIsSetUpForItsTarget) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  struct Case {
    QAction* command;
    const char* caption;
    bool palmFields;
    const char* target;
    const char* message;
  };
  const Case cases[] = {
      {Form->MN_ExporttoPalmDBQVformat, "Palm Database options", true, "model.pdb",
       "Palm database successfully created (StreamFileDB)."},
      {Form->Exportloaded3Dobjecttobinaryfile1, "Binary file options", false, "model.bin",
       "Binary file successfully created (*.bin)."},
      {Form->MN_SaveToBinaryQVformat, "Binary file options", false, "model.q3d",
       "Q3D file successfully created (.q3d)."},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so a flag seen in an earlier dialog can't satisfy a later case.
    bool palmFields = false;
    // Runs while the dialog is open, the one time its fields can be inspected. Returning true
    // accepts it, so the export goes ahead. The captured locals stay valid because the dialog runs
    // within the trigger below.
    Prompts.Dialogs.push_back([&](QDialog& dialog) {
      // The unchecked cast holds because these three commands open this one dialog class; queueing
      // the callback for another command would make it invalid.
      auto& options = static_cast<TFrmPDBOptions&>(dialog);
      palmFields = options.EditType->isEnabled();
      // The model's own name, beside it, with the target's extension.
      EXPECT_EQ(options.EditFileName->text().toStdString(), Dir.File(c.target));
      return true;
    });
    c.command->trigger();
    EXPECT_EQ(Prompts.DialogTitles.back(), c.caption);
    EXPECT_EQ(palmFields, c.palmFields) << c.caption;
    ASSERT_FALSE(Prompts.Messages.empty());
    EXPECT_EQ(Prompts.Messages.back().Text, c.message) << Form->MemoReport->toPlainText().toStdString();
    EXPECT_TRUE(std::filesystem::exists(Dir.File(c.target))) << c.target;
  }
  // Each export may move the bar, and it must be back at zero after the last one.
  EXPECT_EQ(Form->ProgressBar->value(), 0);
}

namespace {

// Share of the drawing's pixels that differ from the grey background.
double CoveredShare(const TBitmap24& picture) {
  // Each comparison adds 0 or 1. A model pixel of exactly the background grey is not counted, so
  // the share is a lower bound.
  int covered = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) covered += picture.Pixel(x, y) != MakeColor(0x80, 0x80, 0x80);
  // The cast comes before the division, which would otherwise be done in whole numbers: 100 of 400
  // pixels give 0.25, not 0. The picture must have at least one pixel.
  return static_cast<double>(covered) / (picture.Width() * picture.Height());
}

// Keys reach the window's shortcuts only while it is the active one.
void Activate(TMainForm& form) {
  // Activation is handled by the window system and can take a while, so the request is followed by
  // a wait. Keys sent earlier would miss the shortcuts.
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

}  // namespace

TEST_F(MainWindow, TheWheelZoomsTheCameraWhateverTheMouseMode) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  // Rotate mode is chosen on purpose: a drag would turn the camera now, yet the wheel must still
  // zoom.
  Form->BTcmdRotate->click();
  const double depth = Form->Viewer().CamDepth;
  const TBitmap24 before = Picture();
  const QPointF at(50, 50);
  // A vertical angle of 120 is one notch of an ordinary wheel, and the negative sign means the
  // wheel turns towards the user, which moves the camera away.
  QWheelEvent away(at, Form->DrawingZone->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                   false);
  QCoreApplication::sendEvent(Form->DrawingZone, &away);
  QCoreApplication::processEvents();
  // One notch outwards divides the depth by 0.9, so a depth of 9 becomes 10.
  EXPECT_NEAR(Form->Viewer().CamDepth, depth / 0.9, 1e-9);
  EXPECT_FALSE(Picture() == before);
}

TEST_F(MainWindow, KeyFFramesAModelThatALoadLeftOutOfTheView) {
  // A square of side 20 centred on (300, -400, 95), far off to the side, so that the view after
  // loading misses it entirely.
  testsupport::WriteText(Dir.File("far.obj"),
                         "v 290 -410 95\nv 310 -410 95\nv 310 -390 95\nv 290 -390 95\nf 1 2 3 4\n");
  Open(Dir.File("far.obj"));
  EXPECT_EQ(CoveredShare(Picture()), 0);
  EXPECT_TRUE(Form->MemoReport->toPlainText().contains("The model lies outside the view: Scene > Fit view (key F)"));
  Activate(*Form);
  QTest::keyClick(Form->DrawingZone, Qt::Key_F);
  const double share = CoveredShare(Picture());
  // The bounds are loose on purpose: the model must be clearly visible, yet leave some background
  // around it, whatever the exact size of the zone.
  EXPECT_GT(share, 0.10);
  EXPECT_LT(share, 0.95);
}

TEST_F(MainWindow, PalmColoursToggleTheHandheldsPreview) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  const TBitmap24 ordinary = Picture();
  Form->MN_PalmColours->trigger();
  EXPECT_TRUE(Form->Bench().PalmColours());
  EXPECT_FALSE(Picture() == ordinary);
  Form->MN_PalmColours->trigger();
  // Toggling back must restore the picture pixel for pixel, so the preview can't leave a trace in
  // the scene or in the renderer's settings.
  EXPECT_TRUE(Picture() == ordinary);
}

// The key ticks the menu item as a click on it does.
TEST_F(MainWindow, KeyPTogglesPalmColours) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  // The shortcut belongs to the window, so the window has to be active, although the key is sent
  // to the drawing zone.
  Activate(*Form);
  QTest::keyClick(Form->DrawingZone, Qt::Key_P);
  EXPECT_TRUE(Form->Bench().PalmColours());
  EXPECT_TRUE(Form->MN_PalmColours->isChecked());
  QTest::keyClick(Form->DrawingZone, Qt::Key_P);
  EXPECT_FALSE(Form->Bench().PalmColours());
}

TEST_F(MainWindow, CtrlQClosesTheWindow) {
  Activate(*Form);
  // The key goes to the drawing zone and not to the menu, so this also shows that the zone does
  // not swallow the shortcut.
  QTest::keyClick(Form->DrawingZone, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(Form->isVisible());
}

// The box names the reason, not only the log pane; a parse error stays in
// the log pane once its box is closed.
TEST_F(MainWindow, AFailedCommandsBoxSaysWhy) {
  WriteTexturedModel(Dir);
  Open(Dir.File("model.obj"));
  // The folders in this path don't exist, so opening the target for writing must fail.
  const std::string target = Dir.File("no/such/folder/model.pdb");
  Prompts.Dialogs.push_back([&](QDialog& dialog) {
    // Replaces the name the dialog suggests beside the model, then accepts, so that the export
    // reaches the failing write.
    static_cast<TFrmPDBOptions&>(dialog).EditFileName->setText(QString::fromStdString(target));
    return true;
  });
  Form->MN_ExporttoPalmDBQVformat->trigger();
  ASSERT_FALSE(Prompts.Messages.empty());
  EXPECT_EQ(Prompts.Messages.back().Kind, TMessageKind::Error);
  const std::string text = Prompts.Messages.back().Text;
  // The box starts with the command's own failure line. The reason follows after a line break,
  // with the full path and the system's text for a missing folder.
  EXPECT_TRUE(text.starts_with("Fail to create PDB.\r\n")) << text;
  EXPECT_NE(text.find("Cannot write " + target + ": No such file or directory"), std::string::npos) << text;

  // The second vertex has two coordinates instead of three, which makes the parse fail.
  testsupport::WriteText(Dir.File("bad.obj"), "v 0 0 0\nv 1 0\nf 1 2 3\n");
  Open(Dir.File("bad.obj"));
  // The box carries the parse error, and the report pane must still hold the detailed line after
  // Open has returned.
  EXPECT_TRUE(Prompts.Messages.back().Text.starts_with("Parse Error: ")) << Prompts.Messages.back().Text;
  EXPECT_TRUE(Form->MemoReport->toPlainText().contains("Vertex Definition Error at line: 3"))
      << Form->MemoReport->toPlainText().toStdString();
}
