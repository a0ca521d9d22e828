/*
 * Drives the workbench's output commands from start to finish: stream export, packing, .p3d files,
 * Java source, camera paths, file splitting and screen captures. Instead of real dialogs, a test
 * installs callbacks or queues file names in the window, runs a command, and then checks the
 * recorded messages, log, report lines and the files on disk. Callbacks and answers must be in
 * place before the command that asks for them. Files go into the fixture's directory, and what one
 * command leaves behind, such as settings or an optimized scene, can be seen by the next one in
 * the same test.
 */
#include <unistd.h>

#include <filesystem>

#include "WorkbenchSupport.h"
#include "platform/FileSystem.h"

namespace shelltest {
namespace {

using Lines = std::vector<std::string>;

// The dialog as the user leaves it: a file name typed, the rest as shown.
auto TypeFileName(std::string name) {
  // The name is captured by value because the callback is called after this function has returned.
  // Returning true stands for confirming the dialog.
  return [name](const TExportDialogSetup&, TQVConvInfo& c) {
    c.FileName = name;
    return true;
  };
}

TEST_F(WorkbenchTest, TheFirstPalmExportShowsTheStartValues) {
  Load(WriteTriangleWithLine());
  std::optional<TExportDialogSetup> setup;
  std::optional<TQVConvInfo> shown;
  // The setup and the fields are copied out because they are checked after the call. Returning
  // false cancels, so the start values are seen without an export.
  window.Export = [&](const TExportDialogSetup& s, TQVConvInfo& c) {
    setup = s;
    shown = c;
    return false;
  };
  W().ExportStream(TStreamTarget::PalmDatabase);
  ASSERT_TRUE(shown);
  EXPECT_EQ(setup->Caption, "Palm Database options");
  EXPECT_EQ(setup->SaveDialog, (TFileDialog{TFileDialogKind::Save, "", "Palm Database (*.pdb)|*.pdb", false, true}));
  EXPECT_TRUE(setup->PalmFieldsEnabled);
  // A file name is proposed although none has been typed yet. It exists only in the fields handed
  // to the dialog: after a cancel, the stored settings still have an empty name.
  EXPECT_EQ(shown->FileName, dir.File("tri.pdb"));
  EXPECT_EQ(shown->DBType, "strm");
  EXPECT_EQ(shown->DBCreator, "ZZZZ");
  EXPECT_FALSE(shown->SetBackup);
  EXPECT_FALSE(shown->SetBundle);
  EXPECT_TRUE(shown->SizeOptimization);
  EXPECT_TRUE(shown->ForceEvenDimensions);
  EXPECT_TRUE(shown->ExportPixelPerUnit);
  EXPECT_EQ(shown->PixelPerUnit, 10);
  EXPECT_EQ(shown->ObjectName, "");
  EXPECT_TRUE(window.Messages.empty());
}

// One row per stream target. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores. The palm flag says whether the Palm fields are enabled and also
// whether a .pdb file is expected on disk.
struct FlowCase {
  const char* name;
  TStreamTarget target;
  const char* caption;
  const char* filter;
  bool palm;
  const char* extension;
  const char* success;
};

class WorkbenchExportFlow : public WorkbenchTest, public testing::WithParamInterface<FlowCase> {};

TEST_P(WorkbenchExportFlow, WritesTheTargetUnderItsOwnExtension) {
  const FlowCase& c = GetParam();
  Load(WriteTriangleWithLine());
  std::optional<TExportDialogSetup> setup;
  window.Export = [&](const TExportDialogSetup& s, TQVConvInfo& info) {
    setup = s;
    // The typed extension is .pdb for all three targets, so the binary and Q3D flows have to
    // replace it: model.pdb becomes model.bin or model.q3d.
    info.FileName = dir.File("model.pdb");
    return true;
  };
  EXPECT_TRUE(W().ExportStream(c.target));
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->Caption, c.caption);
  EXPECT_EQ(setup->SaveDialog.Filter, c.filter);
  EXPECT_EQ(setup->PalmFieldsEnabled, c.palm);
  EXPECT_EQ(window.MessageTexts(), Lines{c.success});
  EXPECT_EQ(window.Messages.at(0).Kind, TMessageKind::Information);
  EXPECT_TRUE(FileSystem::FileExists(dir.File(std::string("model") + c.extension)));
  // The settings keep the name as it was typed, not the name of the file that was written.
  EXPECT_EQ(W().ExportSettings().FileName, dir.File("model.pdb"));
  EXPECT_TRUE(Scene().Optimized);
  // Just the Palm flow may create model.pdb. For the other targets, such a file would mean that
  // the typed name was used unchanged.
  EXPECT_EQ(FileSystem::FileExists(dir.File("model.pdb")), c.palm);
}

// Only the typed extension gives way to the target's: the other dots of a
// name stay, so no other file of a shorter name is overwritten.
TEST_P(WorkbenchExportFlow, ADottedNameKeepsItsOtherDots) {
  const FlowCase& c = GetParam();
  Load(WriteTriangleWithLine());
  window.Export = TypeFileName(dir.File("tower.v2.pdb"));
  // For the binary target, tower.v2.pdb has to become tower.v2.bin. Stripping an extension twice
  // would give tower.bin, which the last check rules out.
  EXPECT_TRUE(W().ExportStream(c.target));
  EXPECT_TRUE(FileSystem::FileExists(dir.File(std::string("tower.v2") + c.extension)));
  EXPECT_FALSE(FileSystem::FileExists(dir.File(std::string("tower") + c.extension)));
}

INSTANTIATE_TEST_SUITE_P(
    Flows, WorkbenchExportFlow,
    testing::Values(FlowCase{"Palm", TStreamTarget::PalmDatabase, "Palm Database options",
                             "Palm Database (*.pdb)|*.pdb", true, ".pdb",
                             "Palm database successfully created (StreamFileDB)."},
                    FlowCase{"Binary", TStreamTarget::Binary, "Binary file options",
                             "Binary file (*.bin)|*.bin", false, ".bin", "Binary file successfully created (*.bin)."},
                    FlowCase{"Q3D", TStreamTarget::Q3D, "Binary file options",
                             "Binary file (*.q3d)|*.q3d", false, ".q3d", "Q3D file successfully created (.q3d)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkbenchTest, AnEmptyFileNameWarnsAndKeepsTheConfirmedSettings) {
  Load(WriteTriangleWithLine());
  // The dialog is confirmed, so the changed type is stored even though the missing name then stops
  // the export.
  window.Export = [](const TExportDialogSetup&, TQVConvInfo& c) {
    c.DBType = "abcd";
    c.FileName.clear();
    return true;
  };
  W().ExportStream(TStreamTarget::PalmDatabase);
  EXPECT_EQ(window.Messages, (std::vector<TMessage>{{TMessageKind::Warning, "You must specify an ouptut file name",
                                                     TMessageButtons::Ok}}));
  // The name is checked before the optimizer runs, so a refused export leaves the scene as it was.
  EXPECT_FALSE(Scene().Optimized);
  std::string typeShown;
  window.Export = [&](const TExportDialogSetup&, TQVConvInfo& c) {
    typeShown = c.DBType;
    return false;
  };
  W().ExportStream(TStreamTarget::Binary);  // the binary flow shows the Palm fields too
  EXPECT_EQ(typeShown, "abcd");
}

TEST_F(WorkbenchTest, CancelLeavesEverySettingAsItWas) {
  Load(WriteTriangleWithLine());
  // The callback changes the fields and then cancels. The changes must stay in the dialog's copy,
  // so the settings below still show the start values.
  window.Export = [](const TExportDialogSetup&, TQVConvInfo& c) {
    c.DBType = "abcd";
    c.PixelPerUnit = 99;
    c.FileName = "/tmp/x";
    return false;
  };
  W().ExportStream(TStreamTarget::PalmDatabase);
  EXPECT_EQ(W().ExportSettings().DBType, "strm");
  EXPECT_EQ(W().ExportSettings().PixelPerUnit, 10);
  EXPECT_EQ(W().ExportSettings().FileName, "");
  EXPECT_TRUE(window.Messages.empty());
  EXPECT_FALSE(Scene().Optimized);
}

TEST_F(WorkbenchTest, WithoutSizeOptimizationTheOptimizerDoesNotRun) {
  Load(WriteTriangleWithLine());
  window.Export = [&](const TExportDialogSetup&, TQVConvInfo& c) {
    c.FileName = dir.File("plain.q3d");
    c.SizeOptimization = false;
    return true;
  };
  W().ExportStream(TStreamTarget::Q3D);
  // The flag controls just the optimizer. The file is still written, as the success message shows.
  EXPECT_FALSE(Scene().Optimized);
  EXPECT_EQ(window.MessageTexts(), Lines{"Q3D file successfully created (.q3d)."});
}

TEST_F(WorkbenchTest, APalmExportMovesTheProgressFromZeroToTheRecordCountAndBack) {
  // Enough vertices for a stream of several 4096-byte records.
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "v " + std::to_string(i) + " 1 2\n";
  text += "f 1 2 3\n";
  testsupport::WriteText(dir.File("big.obj"), text);
  Load(dir.File("big.obj"));
  window.Export = TypeFileName(dir.File("big"));
  W().ExportStream(TStreamTarget::PalmDatabase);
  ASSERT_EQ(window.MessageTexts(), Lines{"Palm database successfully created (StreamFileDB)."});

  // The optimizer's steps come first; a one-face scene gives them the range 0 to 0.
  auto start = std::find_if(window.ProgressSteps.begin(), window.ProgressSteps.end(),
                            [](const TProgressState& s) { return s.Max > 0; });
  const std::vector<TProgressState> steps(start, window.ProgressSteps.end());
  ASSERT_GE(steps.size(), 3u);
  const int32_t records = steps.front().Max;
  // Positions 0 to records make records + 1 steps, and the return to zero adds one more. With 3
  // records the positions would be 0, 1, 2, 3, 0, which is five steps.
  ASSERT_EQ(steps.size(), static_cast<size_t>(records) + 2);
  for (int32_t k = 0; k <= records; ++k) EXPECT_EQ(steps[k], (TProgressState{0, records, k}));
  EXPECT_EQ(steps.back(), (TProgressState{0, records, 0}));
  EXPECT_EQ(W().Progress().Position, 0);
}

// The first 32 bytes of a Palm database hold its name.
std::string DatabaseName(const std::string& path) {
  // The name ends at the first zero byte. If all 32 bytes were used, find would return npos and
  // the whole field would be the name.
  const std::string bytes = testsupport::ReadText(path).substr(0, 32);
  return bytes.substr(0, bytes.find('\0'));
}

TEST_F(WorkbenchTest, APalmExportNamesTheDatabaseAfterItsFileUnlessTheDialogNamesIt) {
  Load(WriteTriangleWithLine());
  window.Export = TypeFileName(dir.File("model.pdb"));
  W().ExportStream(TStreamTarget::PalmDatabase);
  EXPECT_EQ(DatabaseName(dir.File("model.pdb")), "model");
  window.Export = [&](const TExportDialogSetup&, TQVConvInfo& c) {
    // The first export took its database name from the file, but that derived name was not stored,
    // so the field is empty again.
    EXPECT_EQ(c.DBName, "");
    c.FileName = dir.File("named.pdb");
    c.DBName = "Cube";
    return true;
  };
  W().ExportStream(TStreamTarget::PalmDatabase);
  EXPECT_EQ(DatabaseName(dir.File("named.pdb")), "Cube");
  // This dialog leaves the database name alone. The result is again and not Cube, so a name typed
  // for one export does not carry over to the next.
  window.Export = TypeFileName(dir.File("again.pdb"));
  W().ExportStream(TStreamTarget::PalmDatabase);
  EXPECT_EQ(DatabaseName(dir.File("again.pdb")), "again");
}

// The box keeps the flow's own first line and says why below it: the
// report's errors, then the writer's reason.
TEST_F(WorkbenchTest, AFailedExportShowsTheFlowsErrorAndWhy) {
  Load(WriteTriangleWithLine());
  const std::string target = dir.File("missing/folder/model");
  window.Export = TypeFileName(target);
  // The typed name has no extension. The one in the message comes from the target: .pdb here and
  // .q3d below.
  W().ExportStream(TStreamTarget::PalmDatabase);
  EXPECT_EQ(window.Messages.back().Kind, TMessageKind::Error);
  EXPECT_EQ(window.Messages.back().Text,
            "Fail to create PDB.\r\nERROR: Fail to create Palm database.\r\nCannot write " + target +
                ".pdb: No such file or directory");
  // The second failure must show only its own reasons. If the errors of the Palm export were still
  // collected, they would appear in this text as well.
  W().ExportStream(TStreamTarget::Q3D);
  EXPECT_EQ(window.Messages.back().Text,
            "Fail to create Q3D file.\r\nERROR: Fail to create Q3D file.\r\nCannot write " + target +
                ".q3d: No such file or directory");
}

// ---- packing ----

class WorkbenchPackTest : public WorkbenchTest {
protected:
  // Puts two objects on the pack list before each test, a.q3d first. The order matters because the
  // report names the files in the order they are packed.
  void SetUp() override {
    testsupport::WriteBytes(dir.File("a.q3d"), testsupport::TriangleObject(""));
    testsupport::WriteBytes(dir.File("b.q3d"), testsupport::TriangleObject(std::string(63, 'b')));
    W().PackList().AddFiles({dir.File("a.q3d"), dir.File("b.q3d")});
  }
  // Confirms the pack dialog with the given name and stores the setup it was opened with. The
  // closure outlives this call, so it holds its own copy of the name.
  void AnswerPack(std::string fileName) {
    window.Pack = [this, fileName](const TPackDialogSetup& s, TPackFields& f) {
      setup = s;
      f.FileName = fileName;
      return true;
    };
  }
  // Stays empty until the pack dialog is opened, so a test can tell whether it was shown.
  std::optional<TPackDialogSetup> setup;
};

TEST_F(WorkbenchPackTest, PacksIntoABinaryFile) {
  AnswerPack(dir.File("pack.dat"));
  W().PackObjects(TPackTarget::Binary);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->Caption, "Pack 3D objects to binary file");
  EXPECT_FALSE(setup->PropertiesVisible);
  EXPECT_EQ(setup->SaveDialog, (TFileDialog{TFileDialogKind::Save, "Save packed 3d objects as binary",
                                            "Binary file (*.bin)|*.bin", false, true}));
  EXPECT_EQ(window.Messages.at(0), (TMessage{TMessageKind::Information, "Binary file successfully created.",
                                             TMessageButtons::Ok}));
  // The typed pack.dat gave way to pack.bin. The 343 bytes are the packed data of both objects,
  // and the Palm test below counts on the same amount.
  EXPECT_EQ(FileSystem::FileSize(dir.File("pack.bin")), 343);
  EXPECT_EQ(report.Lines.at(0), "Packing file: " + dir.File("a.q3d"));
}

TEST_F(WorkbenchPackTest, PacksIntoAPalmDatabaseWithTheDialogsFields) {
  window.Pack = [this](const TPackDialogSetup& s, TPackFields& f) {
    setup = s;
    // The fields arrive with their start values. The type is left as it is, and only the creator
    // is changed, to be looked up after the export.
    EXPECT_EQ(f.Creator, "ZZZZ");
    EXPECT_EQ(f.Type, "strm");
    f.FileName = dir.File("pack");
    f.Creator = "VUPP";
    return true;
  };
  W().PackObjects(TPackTarget::PalmDatabase);
  EXPECT_EQ(setup->Caption, "Pack 3D objects into Palm Database");
  EXPECT_TRUE(setup->PropertiesVisible);
  EXPECT_EQ(setup->SaveDialog, (TFileDialog{TFileDialogKind::Save, "Save packed 3d objects as PDB",
                                            "Palm database (*.pdb)|*.pdb", false, true}));
  EXPECT_EQ(window.MessageTexts(), Lines{"Palm database successfully created (StreamFileDB)."});
  // A Palm database starts with a 78-byte header and has 8 bytes per record in its record list.
  // Two records take 16, and with the 343 bytes of data the file has 437.
  EXPECT_EQ(FileSystem::FileSize(dir.File("pack.pdb")), 78 + 16 + 343);
  EXPECT_EQ(W().PackFields().Creator, "VUPP");  // kept for the next opening
}

TEST_F(WorkbenchPackTest, AnEmptyFileNameIsRefusedWithoutWritingAnything) {
  // A pack that went on with an empty name would write .bin or .pdb into the current directory.
  // Working in the test's directory makes such files show up in the checks below. The directory
  // belongs to the whole process, so it is put back before anything is checked.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  AnswerPack("");
  W().PackObjects(TPackTarget::Binary);
  W().PackObjects(TPackTarget::PalmDatabase);
  std::filesystem::current_path(cwd);
  EXPECT_EQ(window.Messages,
            (std::vector<TMessage>(2, {TMessageKind::Warning, "You must specify an ouptut file name",
                                       TMessageButtons::Ok})));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / ".bin"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / ".pdb"));
  // Packing reports the files it takes in, so an empty report shows that neither call got that
  // far.
  EXPECT_TRUE(report.Lines.empty());
}

TEST_F(WorkbenchPackTest, AnEmptyListOrAMissingFileFails) {
  AnswerPack(dir.File("pack.bin"));
  // Index 1 is b.q3d. Once it is deleted, the list holds a.q3d, which can be read, and a file that
  // does not exist, so the pack fails at its second entry.
  W().PackList().SetSelected(1, true);
  W().PackList().DeleteSelectedFiles([](const TMessage&) { return TModalResult::Yes; });
  W().PackList().AddFiles({dir.File("vanished.q3d")});
  W().PackObjects(TPackTarget::Binary);
  EXPECT_EQ(window.Messages.back(),
            (TMessage{TMessageKind::Error,
                      "Fail to create binary file.\r\nERROR: Fail to create binary file.\r\nCannot read " +
                          dir.File("vanished.q3d") + " (No such file or directory)",
                      TMessageButtons::Ok}));
  // An empty list has no reason to give, not even the last pack's.
  W().PackList().DeleteAllFiles([](const TMessage&) { return TModalResult::Yes; });
  W().PackObjects(TPackTarget::PalmDatabase);
  EXPECT_EQ(window.Messages.back().Text, "Fail to create PDB.");
}

TEST_F(WorkbenchPackTest, ACancelledPackDialogDoesNothing) {
  window.Pack = [](const TPackDialogSetup&, TPackFields&) { return false; };
  W().PackObjects(TPackTarget::PalmDatabase);
  W().PackObjects(TPackTarget::Binary);
  // A cancelled dialog is not an error: no message is shown and no file is reported.
  EXPECT_TRUE(window.Messages.empty());
  EXPECT_TRUE(report.Lines.empty());
}

// ---- .p3d ----

TEST_F(WorkbenchTest, SavingAP3dOfAnEmptySceneWarnsBeforeAnyDialog) {
  W().SavePacked();
  // The log records file dialogs too, so this single line proves that none was opened.
  EXPECT_EQ(window.Log, Lines{"message Warning: Nothing to save."});
}

TEST_F(WorkbenchTest, SavingAP3dOptimizesThenWrites) {
  Load(WriteTwoMaterialModel());
  // Each file dialog takes the next answer in turn. The empty one cancels the first save, and the
  // second save gets copy.dat, which becomes copy.p3d.
  window.FileAnswers = {std::nullopt, dir.File("copy.dat")};
  W().SavePacked();
  EXPECT_TRUE(window.Messages.empty());
  // The optimizer changes the scene, so it must wait until a file has been chosen. Cancelling
  // leaves the scene unoptimized.
  EXPECT_FALSE(Scene().Optimized);
  W().SavePacked();
  EXPECT_EQ(window.FileDialogs.at(0), (TFileDialog{TFileDialogKind::Save, "Save P3D file",
                                                   "Packed 3D object file|*.p3d", false, true}));
  EXPECT_TRUE(Scene().Optimized);
  EXPECT_EQ(report.Lines.end()[-2], "Optimization done.");
  EXPECT_EQ(report.Lines.back(), "Written: " + dir.File("copy.p3d"));
  EXPECT_EQ(window.Messages.back(), (TMessage{TMessageKind::Information, "File successfully created.",
                                              TMessageButtons::Ok}));
  EXPECT_TRUE(FileSystem::FileExists(dir.File("copy.p3d")));

  window.FileAnswers = {dir.File("no/such/folder/copy.p3d")};
  W().SavePacked();
  EXPECT_EQ(window.Messages.back(), (TMessage{TMessageKind::Error,
                                              "Unable to save/create P3D file: " + dir.File("no/such/folder/copy.p3d") +
                                                  " (No such file or directory)",
                                              TMessageButtons::Ok}));
}

TEST_F(WorkbenchTest, LoadingAP3dShowsTheSceneWithoutTouchingTheRecentList) {
  Load(WriteTwoMaterialModel());
  window.FileAnswers = {dir.File("copy.p3d")};
  W().SavePacked();
  // The scene and the log are emptied so that what is checked below comes from loading the .p3d
  // file and not from the model before it.
  W().ClearScene();
  window.Log.clear();
  // Set to another mode first, so that the mmFreeze found below must come from the load.
  W().Viewer().SetMouseMode(mmDepth);

  window.FileAnswers = {dir.File("copy.p3d")};
  W().ChooseAndLoadPacked();
  EXPECT_EQ(window.Log, (Lines{"file dialog Packed 3D object file|*.p3d", "status Parsing file...", "tree built",
                               "file label " + dir.File("copy.p3d"), "status Ready"}));
  EXPECT_EQ(report.Lines, (Lines{"Parsing file \"" + dir.File("copy.p3d") + "\"...", "Parsing file complete."}));
  // The default material counts too, so the model's two materials make three.
  EXPECT_EQ(Scene().MaterialCount, 3);
  EXPECT_EQ(W().Tree().at(0).Children.at(1).Children.at(1).Text, "material_1");
  EXPECT_EQ(W().Viewer().MouseMode, mmFreeze);
  // The one entry is the model loaded at the start. Loading the .p3d file added none.
  EXPECT_EQ(W().RecentFiles().Entries().size(), 1u);
}

TEST_F(WorkbenchTest, AFailedP3dLoadLeavesAnEmptyScene) {
  Load(WriteTwoMaterialModel());
  testsupport::WriteText(dir.File("bad.p3d"), "NOPE and more");
  window.FileAnswers = {dir.File("bad.p3d")};
  W().ChooseAndLoadPacked();
  // The tree is emptied before the error box opens, so no nodes of the old scene are left behind
  // the message. The status returns to Ready after a failure as well.
  EXPECT_EQ(window.Log, (Lines{"file dialog Packed 3D object file|*.p3d", "status Parsing file...", "tree emptied",
                               "message Error: Unable to load P3D file: " + dir.File("bad.p3d") +
                                   " (Invalid file format)",
                               "file label none", "status Ready"}));
  EXPECT_EQ(report.Lines.back(), "Parsing file error, 3D object not loaded.");
  EXPECT_EQ(Scene().VertexCount, 0);

  window.Log.clear();
  // The single queued answer was used by the first load, so this dialog returns no file.
  W().ChooseAndLoadPacked();  // cancelled: only the status is set
  EXPECT_EQ(window.Log, (Lines{"file dialog Packed 3D object file|*.p3d", "status Ready"}));
}

// ---- auxiliary outputs ----

TEST_F(WorkbenchTest, JavaExportWithARenderClassName) {
  Load(WriteTriangleWithLine());
  window.Java = [](std::string&) { return true; };
  window.FileAnswers = {dir.File("applet.txt")};
  W().ExportJava();
  // A line is not a triangle: nothing is written.
  EXPECT_EQ(window.Messages.back().Text, "File not created, maybe scene is empty.");
  EXPECT_EQ(window.Messages.back().Kind, TMessageKind::Warning);

  testsupport::WriteText(dir.File("t.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  Load(dir.File("t.obj"));
  window.Java = [](std::string& name) {
    name = "Render3D";
    return true;
  };
  window.FileAnswers = {dir.File("applet.txt")};
  W().ExportJava();
  EXPECT_EQ(window.Messages.back(), (TMessage{TMessageKind::Information, "File successfully created",
                                              TMessageButtons::Ok}));
  // OBJ files count vertices from 1, the Java source from 0, so the face 1 2 3 is written as 0, 1,
  // 2. The class name from the dialog comes before the call.
  EXPECT_NE(testsupport::ReadText(dir.File("applet.java")).find("  Render3D.addFACE(0, 1, 2, "), std::string::npos);

  std::string kept;
  window.Java = [&](std::string& name) {
    // The dialog is opened again just to read the name it offers, which is the one confirmed last
    // time.
    kept = name;
    return false;
  };
  W().ExportJava();
  EXPECT_EQ(kept, "Render3D");
}

// The report says what became of the polygons; the scene keeps them.
TEST_F(WorkbenchTest, JavaExportOfQuadsWritesTriangles) {
  testsupport::WriteText(dir.File("q.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
  Load(dir.File("q.obj"));
  window.FileAnswers = {dir.File("q.java")};
  EXPECT_TRUE(W().ExportJava());
  EXPECT_EQ(window.MessageTexts(), (Lines{"File successfully created"}));
  EXPECT_EQ(report.Lines.end()[-2], "1 polygons split into 2 triangles");
  EXPECT_EQ(report.Lines.back(), "Written: " + dir.File("q.java"));
  // The quad keeps its 4 vertices and is written as 2 triangles, and the array sizes in the source
  // have to match that.
  EXPECT_NE(testsupport::ReadText(dir.File("q.java")).find("  redimArray(4,0,0,2);\r\n"), std::string::npos);
  // The split happens for the output alone: the element in the scene still has four corners.
  EXPECT_EQ(W().Scene().Elements[0]->VertexCount, 4);
}

TEST_F(WorkbenchTest, CameraPathsInBothDirections) {
  Load(WriteTriangleWithLine());
  // The answers serve the forward path first and then the backward one. The first file is written
  // as path.bin.
  window.FileAnswers = {dir.File("path.dat"), dir.File("back.bin")};
  W().SaveCameraPath(false);
  W().SaveCameraPath(true);
  EXPECT_EQ(window.FileDialogs.at(0), (TFileDialog{TFileDialogKind::Save, "Save camera path as binary file",
                                                   "Binary file (*.bin)|*.bin", false, false}));
  EXPECT_EQ(window.Messages, (std::vector<TMessage>(2, {TMessageKind::Information, "Camera Path successfuly created.",
                                                        TMessageButtons::Ok})));
  const auto forward = testsupport::ReadBytes(dir.File("path.bin"));
  const auto backward = testsupport::ReadBytes(dir.File("back.bin"));
  ASSERT_EQ(forward.size(), 104u);
  // The first 24 bytes of the forward path must turn up at offset 64 of the backward one.
  // Reversing therefore moves the point to the other end without altering its bytes.
  EXPECT_EQ(std::vector<uint8_t>(forward.begin(), forward.begin() + 24),
            std::vector<uint8_t>(backward.begin() + 64, backward.begin() + 88));

  // With the scene cleared there is no line to follow, so the command fails even though a file
  // name is waiting.
  W().ClearScene();
  window.FileAnswers = {dir.File("none.bin")};
  W().SaveCameraPath(false);
  EXPECT_EQ(window.Messages.back(), (TMessage{TMessageKind::Error, "Fail to save Camera Path. (the scene has no line)",
                                              TMessageButtons::Ok}));
}

TEST_F(WorkbenchTest, SplitAFileInParts) {
  testsupport::WriteBytes(dir.File("model.bin"), std::vector<uint8_t>(150000, 7));
  window.FileAnswers = {dir.File("model.bin"), dir.File("absent.bin")};
  W().SplitFile();
  EXPECT_EQ(window.FileDialogs.at(0),
            (TFileDialog{TFileDialogKind::Open, "Open file to split",
                         "Binary file (*.bin)|*.bin|Q3D file (*.q3d)|*.q3d|All files|*.*", false, false}));
  EXPECT_EQ(window.Messages.at(0), (TMessage{TMessageKind::Information, "File successfully cut in 3 parts.",
                                             TMessageButtons::Ok}));
  // Of the 150000 bytes, the last part holds the remaining 22000, which leaves 128000 for the
  // first two.
  EXPECT_EQ(FileSystem::FileSize(dir.File("model_Part03.bin")), 22000);
  W().SplitFile();
  EXPECT_EQ(window.Messages.at(1),
            (TMessage{TMessageKind::Error, "Unable to split the file. (No such file or directory)",
                      TMessageButtons::Ok}));
}

TEST_F(WorkbenchTest, SaveCaptureByFilter) {
  Load(WriteTriangleWithLine());
  W().Viewer().ResizeView(nullptr, 40, 30);
  // The chosen filter decides the format, not the typed name. The first save turns scene into
  // scene.bmp, and the second, with the JPEG filter, turns scene.bmp into scene.jpg.
  window.FileAnswers = {dir.File("scene"), dir.File("scene.bmp")};
  W().SaveCapture();
  window.FilterIndex = cfJPEG;
  W().SaveCapture();
  EXPECT_TRUE(FileSystem::FileExists(dir.File("scene.bmp")));
  EXPECT_TRUE(FileSystem::FileExists(dir.File("scene.jpg")));
  // Unlike the exports, a successful capture shows no message. Only the failure below opens a box.
  EXPECT_TRUE(window.Messages.empty());
  window.FileAnswers = {dir.File("no/folder/scene")};
  W().SaveCapture();
  EXPECT_EQ(window.MessageTexts(), Lines{"Unable to save scene capture (No such file or directory)"});
}

}  // namespace
}  // namespace shelltest
