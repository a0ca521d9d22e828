/*
 * Runs a whole TWorkbench against the fake window and checks what a user would see when models are
 * opened, refused, cleared, optimized and reopened. A test writes small OBJ files into a scratch
 * folder, calls a command through W(), then compares window.Log, the report and the scene with
 * what is expected. Load serves as setup: it opens a file and empties the log, messages and
 * progress steps, so later checks see the next command alone, while the report is left as it was.
 * Restart builds a new workbench on the same configuration file, which shows whether settings
 * outlive a run.
 */
#include <filesystem>

#include "WorkbenchSupport.h"
#include "import/WaveFrontParser.h"
#include "platform/IniFile.h"
#include "shell/FormatTable.h"

namespace shelltest {
namespace {

using Lines = std::vector<std::string>;

TEST_F(WorkbenchTest, StartsReadyWithNothingLoaded) {
  EXPECT_EQ(W().Status(), "Ready");
  EXPECT_EQ(W().FileLabel(), "none");
  EXPECT_TRUE(W().Tree().empty());
  EXPECT_TRUE(W().RecentFiles().Entries().empty());
  EXPECT_TRUE(W().FirstLaunch());
  EXPECT_TRUE(W().Viewer().WiredWhileMoving);
  EXPECT_FALSE(W().Viewer().LightFollowsCamera);
  EXPECT_EQ(W().Viewer().CamDepth, 300);
  EXPECT_EQ(W().Renderer().BackColor, 0x808080u);
}

TEST_F(WorkbenchTest, TheAboutBoxShowsOnTheFirstStartOnly) {
  W().FormShow();
  W().FormShow();
  EXPECT_EQ(window.Log, Lines{"about"});
  W().FormClose();  // nothing loaded: the configuration is written all the same
  W().FormClose();
  EXPECT_EQ(IniFile(ConfigFile()).ReadString("Global", "FirstLaunch", "?"), "0");
  // Restart also swaps in a fresh FakeWindow, so the empty log below belongs to the second run
  // alone; the flag can only have reached it through the file.
  Restart();
  EXPECT_FALSE(W().FirstLaunch());
  W().FormShow();
  EXPECT_TRUE(window.Log.empty());
}

TEST_F(WorkbenchTest, TheConfigurationReachesTheViewerAndTheSceneAndComesBack) {
  // The fixture's constructor has already built a workbench, so the file is written first and
  // Restart then makes one that starts from it. Colours are stored as decimal numbers: 65280 is
  // 0x00FF00.
  testsupport::WriteText(ConfigFile(),
                         "[Config]\nWiredWhileMoving=0\nInvertCamMovement=1\nBackColor=255\nWireColor=65280\n"
                         "[Files]\nF00=/m/a.obj\nF01=/m/b.obj\n");
  Restart();
  EXPECT_FALSE(W().Viewer().WiredWhileMoving);
  EXPECT_TRUE(W().Viewer().InvertCamMovement);
  EXPECT_EQ(W().Renderer().BackColor, 255u);
  EXPECT_EQ(W().Renderer().WireColor, 65280u);
  EXPECT_EQ(W().RecentFiles().Entries(), (Lines{"/m/a.obj", "/m/b.obj"}));

  W().Viewer().RealTimeDepthUpdate = true;
  // Set as hex here, expected back as the decimal text "255". WiredWhileMoving is not touched, so
  // its "0" shows that a loaded value is written out again.
  W().Renderer().WireColor = 0x0000FF;
  W().FormClose();
  IniFile ini(ConfigFile());
  EXPECT_EQ(ini.ReadString("Config", "RealTimeDepthUpdate", "?"), "1");
  EXPECT_EQ(ini.ReadString("Config", "WiredWhileMoving", "?"), "0");
  EXPECT_EQ(ini.ReadString("Config", "WireColor", "?"), "255");
  EXPECT_EQ(ini.ReadString("Files", "F01", "?"), "/m/b.obj");
}

TEST_F(WorkbenchTest, LoadingReportsDrawsAndRemembersTheFile) {
  const std::string path = WriteTwoMaterialModel();
  W().Viewer().SetMouseMode(mmRotate);
  W().OpenModel(path);
  // The order matters: the file enters the recent list after the options dialog is accepted but
  // before parsing starts, so a file that fails to parse is remembered too.
  EXPECT_EQ(window.Log, (Lines{"import options", "recent 1", "status Parsing file...", "tree built",
                               "file label " + path, "status Ready"}));
  // The red face uses vt -0.1 and vt 1.2 and its material has a loaded texture; one value below 0
  // and one above 1 give one warning each.
  EXPECT_EQ(report.Lines, (Lines{"Parsing file \"" + path + "\"...", "Parsing file complete.",
                                 "WARNING: Some Vt are < 0.", "WARNING: Some Vt are > 1."}));
  EXPECT_EQ(W().RecentFiles().Entries(), Lines{path});
  EXPECT_EQ(W().Viewer().MouseMode, mmFreeze);
  EXPECT_EQ(W().Viewer().CamDepth, Scene().MaxZ + W().Renderer().FocalDistance);

  const TTreeNode& root = W().Tree().at(0);
  EXPECT_EQ(root.Text, "Scene");
  const TTreeNode& materials = root.Children.at(1);
  // The library defines two materials, and "default" stands in front of them, which makes three
  // and puts red at index 1.
  EXPECT_EQ(materials.Text, "(3) Materials");
  ASSERT_EQ(materials.Children.size(), 3u);
  EXPECT_EQ(materials.Children[0].Text, "default");
  EXPECT_EQ(materials.Children[1].Text, "red");
  EXPECT_EQ(materials.Children[1].Children.at(1).Text, "Diffuse rgb =(0.8,0.1,0.05)");
  EXPECT_EQ(materials.Children[1].Children.at(3).Text, "Diffuse Texture = \"brick.bmp\"");
  EXPECT_EQ(materials.Children[1].Children.at(3).ImageIndex, tiTexture);
  EXPECT_EQ(materials.Children[2].Text, "green");
}

TEST_F(WorkbenchTest, NoWarningWithoutALoadedTexture) {
  // The coordinates leave the 0 to 1 range just as in the two-material model, but no material here
  // has a texture, so the report ends without warnings.
  testsupport::WriteText(dir.File("plain.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt -0.1 0\nvt 1.2 0\nvt 0 0\n"
                                                "f 1/1 2/2 3/3\n");
  W().OpenModel(dir.File("plain.obj"));
  EXPECT_EQ(report.Lines.back(), "Parsing file complete.");
}

TEST_F(WorkbenchTest, ACancelledOptionsDialogTouchesNothing) {
  const std::string path = WriteTwoMaterialModel();
  Load(path);
  W().OpenModel(WriteTriangleWithLine());
  ASSERT_EQ(W().RecentFiles().Entries().size(), 2u);
  window.Log.clear();
  // Returning false stands for Cancel. The log was cleared just before, so the dialog is the one
  // thing expected in it.
  window.Import = [](TImportOptions&) { return false; };

  W().OpenRecentFile(path);  // the second entry
  EXPECT_EQ(window.Log, Lines{"import options"});
  // The older file is still second: moving an entry to the front has to wait until the dialog is
  // accepted.
  EXPECT_EQ(W().RecentFiles().Entries().at(1), path);
  // Both models hold two elements, so the material count tells them apart: 1 for the triangle, 3
  // for the model that was cancelled.
  EXPECT_EQ(Scene().MaterialCount, 1);  // still the triangle
  EXPECT_EQ(Scene().ElementCount, 2);
  EXPECT_EQ(W().ObjParser().VertexOrder, 2);
}

TEST_F(WorkbenchTest, ImportOptionsAreKeptBetweenImports) {
  const std::string path = WriteTriangleWithLine();
  // The first dialog checks the defaults it is given, then changes two of the three values, so the
  // second import can tell kept options from defaults.
  window.Import = [](TImportOptions& o) {
    EXPECT_EQ(o.VertexOrder, 2);
    EXPECT_TRUE(o.ReverseV);
    EXPECT_FALSE(o.ReverseU);
    o.VertexOrder = 1;
    o.ReverseV = false;
    return true;
  };
  W().OpenModel(path);
  EXPECT_EQ(W().ObjParser().VertexOrder, 1);
  EXPECT_FALSE(W().ObjParser().ReverseV);

  // Stays empty unless the second dialog opens, so the assertion on it also proves that the dialog
  // was shown again.
  std::optional<TImportOptions> shown;
  window.Import = [&](TImportOptions& o) {
    shown = o;
    return true;
  };
  W().OpenModel(path);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->VertexOrder, 1);
  EXPECT_FALSE(shown->ReverseV);
  EXPECT_FALSE(shown->ReverseU);
}

TEST_F(WorkbenchTest, AVanishedFileIsAnnouncedAndLeavesTheRecentList) {
  const std::string gone = WriteTriangleWithLine("gone.obj");
  Load(gone);
  const std::string kept = WriteTriangleWithLine();
  Load(kept);
  // Deleted only after both loads, so the list is kept, gone and index 1 names the missing file.
  std::filesystem::remove(gone);
  W().OpenRecentFile(W().RecentFiles().Entries().at(1));
  // The missing file is noticed after the dialog: it first counts as a recent file (still 2, as it
  // was listed already), then the message appears and the entry goes (1). The model loaded before
  // stays in place.
  EXPECT_EQ(window.Log, (Lines{"import options", "recent 2",
                               "message Error: The file \"" + gone +
                                   "\" doesn't exist.\n\rIts reference will be removed from the recent list.",
                               "recent 1"}));
  EXPECT_EQ(window.Messages.at(0).Buttons, TMessageButtons::Ok);
  EXPECT_EQ(W().RecentFiles().Entries(), Lines{kept});
  EXPECT_EQ(W().FileLabel(), kept);
  EXPECT_EQ(Scene().ElementCount, 2);
}

TEST_F(WorkbenchTest, AParseErrorClearsTheSceneAndShowsTheParserMessage) {
  Load(WriteTwoMaterialModel());
  // The second vertex has two coordinates instead of three, which is what the parser stops at.
  testsupport::WriteText(dir.File("bad.obj"), "v 0 0 0\nv 1 0\nf 1 2 3\n");
  W().OpenModel(dir.File("bad.obj"));
  ASSERT_EQ(window.Messages.size(), 1u);
  EXPECT_EQ(window.Messages[0].Kind, TMessageKind::Error);
  EXPECT_EQ(window.Messages[0].Text, "Parse Error: \r\n" + W().ObjParser().ErrorMessage);
  EXPECT_NE(W().ObjParser().ErrorMessage.find("at line: "), std::string::npos);
  EXPECT_EQ(W().FileLabel(), "none");
  EXPECT_EQ(W().Status(), "Ready");
  EXPECT_TRUE(W().Tree().empty());
  EXPECT_EQ(Scene().VertexCount, 0);
  // A cleared scene still holds one material, so the count falls to 1 and not to 0.
  EXPECT_EQ(Scene().MaterialCount, 1);
  // The log pane keeps the reason once the box is closed.
  EXPECT_EQ(report.Lines, (Lines{"Parsing file \"" + dir.File("bad.obj") + "\"...", W().ObjParser().ErrorMessage}));
  // Load does not empty the report, so the exact two lines above also show that opening a file
  // starts the report afresh.
  EXPECT_EQ(report.Kinds.back(), TLineKind::Error);
  EXPECT_EQ(W().RecentFiles().Entries().front(), dir.File("bad.obj"));
}

TEST_F(WorkbenchTest, TheOpenCommandUsesTheObjDialog) {
  const std::string path = WriteTriangleWithLine();
  // The first answer cancels and the second picks the file, so the log is compared between the two
  // calls, while the dialog is its only entry.
  window.FileAnswers = {std::nullopt, path};
  W().ChooseAndOpenModel();
  EXPECT_EQ(window.Log, Lines{"file dialog " + FormatTable::DialogFilter(TFormatKind::ModelInput)});
  W().ChooseAndOpenModel();
  EXPECT_EQ(window.FileDialogs.at(0).Title, "Open OBJ file (WAVEFRONT)");
  EXPECT_EQ(W().FileLabel(), path);
}

TEST_F(WorkbenchTest, ElevenFilesKeepTenInTheRecentList) {
  for (int i = 0; i < 11; ++i) {
    std::string name = std::to_string(i);
    W().OpenModel(WriteTriangleWithLine(name.append(".obj")));
  }
  // Files 0 to 10 are opened in turn, newest first in the list, so 0.obj is the one pushed out and
  // 1.obj becomes the last.
  ASSERT_EQ(W().RecentFiles().Entries().size(), 10u);
  EXPECT_EQ(W().RecentFiles().Entries().front(), dir.File("10.obj"));
  EXPECT_EQ(W().RecentFiles().Entries().back(), dir.File("1.obj"));
}

TEST_F(WorkbenchTest, RemoveAllRecentFilesAsksFirst) {
  W().OpenModel(WriteTriangleWithLine());
  window.QuestionAnswer = TModalResult::No;
  W().ClearRecentFiles();
  EXPECT_EQ(W().RecentFiles().Entries().size(), 1u);
  window.QuestionAnswer = TModalResult::Yes;
  W().ClearRecentFiles();
  EXPECT_TRUE(W().RecentFiles().Entries().empty());
  EXPECT_EQ(window.Messages.at(0), (TMessage{TMessageKind::Question,
                                             "Do you really want to remove all recent files?",
                                             TMessageButtons::YesNo}));
  W().FormClose();
  // Closing must write the emptied list as well, leaving no F00 key behind to bring a file back at
  // the next start.
  EXPECT_FALSE(IniFile(ConfigFile()).KeyExists("Files", "F00"));
}

TEST_F(WorkbenchTest, ClearEmptiesSceneTreeAndLabels) {
  Load(WriteTwoMaterialModel());
  W().ClearScene();
  EXPECT_EQ(window.Log, (Lines{"tree emptied", "file label none", "status Ready"}));
  EXPECT_EQ(Scene().VertexCount, 0);
  EXPECT_EQ(Scene().MaterialCount, 1);
}

// A command that changes the picture shows it once, at its end, as the
// command left scene and view; the others show nothing.
TEST_F(WorkbenchTest, CommandsShowThePictureOnceAtTheirEnd) {
  std::vector<std::pair<int32_t, double>> shown;  // elements and camera depth at each picture
  W().Viewer().ResizeView(
      [&](const TBitmap24&) { shown.emplace_back(Scene().ElementCount, W().Renderer().CamPosition.z); }, 40, 30);
  // Setting the size draws the first picture, so the counts below start from 1.
  ASSERT_EQ(shown.size(), 1u);
  Load(WriteTriangleWithLine());
  ASSERT_EQ(shown.size(), 2u);
  // The camera depth recorded during the callback equals the final one, so the picture was drawn
  // after the camera had been placed for the new model.
  EXPECT_EQ(shown[1], std::make_pair(2, Scene().MaxZ + W().Renderer().FocalDistance));
  W().OptimizeVertices();
  W().LoadPacked(dir.File("none.p3d"));  // refused: the old picture stays
  EXPECT_EQ(shown.size(), 2u);
  W().ClearScene();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].first, 0);
}

// The command line's commands that show nothing have a view without
// pixels: a load draws no frame for them.
TEST_F(WorkbenchTest, ALoadIntoAViewWithoutPixelsDrawsNoFrame) {
  Load(WriteTwoMaterialModel());
  W().SetPalmColours(true);
  W().LoadPacked(dir.File("none.p3d"));
  EXPECT_EQ(W().Renderer().FramesDrawn(), 0);
}

// A load with the view set on top of it is one frame, the picture the same
// steps drawn one by one end with; a failed load draws nothing.
TEST_F(WorkbenchTest, ALoadWithItsViewIsOneFrame) {
  const std::string path = WriteTwoMaterialModel();
  // Captures the fixture and not the workbench: W() is looked up at call time, so the same steps
  // also work on the workbench that Restart creates.
  const auto setView = [this] {
    W().SetPalmColours(true);
    W().Viewer().FitView();
    W().Viewer().LightAngleChange(0.3, -0.2);
  };
  W().Renderer().SetViewport(64, 48);
  W().Open(path);
  setView();
  // Held by value because Restart destroys the workbench, and its renderer with it.
  const TBitmap24 oneByOne = W().Renderer().FrameBuffer;

  Restart();
  // The new renderer knows nothing of the earlier size and its frame count starts again, so the 1
  // below counts this load alone.
  W().Renderer().SetViewport(64, 48);
  ASSERT_TRUE(W().OpenWithView(path, setView));
  EXPECT_EQ(W().Renderer().FramesDrawn(), 1);
  EXPECT_TRUE(W().Renderer().FrameBuffer == oneByOne);

  // With an absent file the view steps must not run at all, and the frame count stays at 1.
  bool viewSet = false;
  EXPECT_FALSE(W().OpenWithView(dir.File("absent.obj"), [&] { viewSet = true; }));
  EXPECT_FALSE(viewSet);
  EXPECT_EQ(W().Renderer().FramesDrawn(), 1);
}

TEST_F(WorkbenchTest, OptimizeVerticesMovesTheProgressAndRebuildsTheTree) {
  Load(WriteTwoMaterialModel());
  W().OptimizeVertices();
  // Stops the test here if no step was recorded, since front() and back() need a non-empty vector.
  ASSERT_FALSE(window.ProgressSteps.empty());
  EXPECT_EQ(window.ProgressSteps.front(), (TProgressState{0, Scene().ElementCount - 1, 0}));
  // The bar ends back at its minimum, not at its maximum.
  EXPECT_EQ(window.ProgressSteps.back().Position, window.ProgressSteps.back().Min);
  EXPECT_EQ(window.Log.front(), "status Optimization...");
  EXPECT_EQ(Lines(window.Log.end() - 2, window.Log.end()), (Lines{"status Ready", "tree built"}));
  EXPECT_EQ(report.Lines.front(), "Optimization Starting...");
  EXPECT_EQ(report.Lines.back(), "Optimization done.");
  EXPECT_EQ(W().Status(), "Ready");
}

TEST_F(WorkbenchTest, TheElementListUsesTheGivenSeparator) {
  testsupport::WriteText(dir.File("one.obj"), "v 1234.5 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  W().OpenModel(dir.File("one.obj"));
  W().ShowElementList(',');
  // The separator replaces the decimal point only, so 1234.5 becomes 1234,5 while the commas
  // between the coordinates stay.
  EXPECT_EQ(window.ElementLines.at(2), "V(0)=1234,5, 0, 0");
  EXPECT_EQ(window.ElementLines.back(), "  Vt(): 0, 0, 0");
}

TEST_F(WorkbenchTest, ViewTextureNeedsATextureNode) {
  Load(WriteTwoMaterialModel());
  const TTreeNode& red = W().Tree().at(0).Children.at(1).Children.at(1);
  W().ViewTexture(nullptr);
  W().ViewTexture(&red);
  // The two calls above give one message between them, and neither reaches the preview.
  EXPECT_EQ(window.MessageTexts(), Lines{"Unable to load texture"});
  EXPECT_EQ(window.Previewed, nullptr);
  W().ViewTexture(&red.Children.at(3));
  // Compares addresses: the preview is handed the bitmap held by the scene's material, not a copy.
  EXPECT_EQ(window.Previewed, Scene().Materials[1]->MapKd.Bitmap.get());
}

}  // namespace
}  // namespace shelltest
