#pragma once
// A window without widgets for the workbench: it answers every dialog as a
// test arranges and writes down, in order, what the user would have seen.
#include <gtest/gtest.h>

#include <deque>

#include "TestSupport.h"
#include "platform/ImageFile.h"
#include "render/Viewer.h"
#include "scene/Structure3D.h"
#include "shell/Workbench.h"

namespace shelltest {

inline std::string KindName(TMessageKind kind) {
  switch (kind) {
    case TMessageKind::Error: return "Error";
    case TMessageKind::Warning: return "Warning";
    case TMessageKind::Information: return "Information";
    case TMessageKind::Question: return "Question";
    case TMessageKind::Report: break;
  }
  return "Report";
}

class FakeWindow {
public:
  // Every dialog, message box and change of the shown state, in order.
  std::vector<std::string> Log;
  std::vector<TMessage> Messages;
  std::vector<TFileDialog> FileDialogs;
  std::vector<TProgressState> ProgressSteps;

  // One answer per file dialog, in order; nothing left means Cancel.
  std::deque<std::optional<std::string>> FileAnswers;
  int FilterIndex = 1;
  TModalResult QuestionAnswer = TModalResult::Yes;

  // Dialog answers; by default OK with what the dialog shows.
  std::function<bool(TImportOptions&)> Import = [](TImportOptions&) { return true; };
  std::function<bool(const TExportDialogSetup&, TQVConvInfo&)> Export = [](const TExportDialogSetup&,
                                                                           TQVConvInfo&) { return true; };
  std::function<bool(const TPackDialogSetup&, TPackFields&)> Pack = [](const TPackDialogSetup&, TPackFields&) {
    return true;
  };
  std::function<bool(std::string&)> Java = [](std::string&) { return true; };
  std::vector<std::string> ElementLines;
  const TBitmap24* Previewed = nullptr;

  TDialogs Dialogs() {
    TDialogs d;
    d.MessageBox = [this](const TMessage& m) {
      Messages.push_back(m);
      Log.push_back("message " + KindName(m.Kind) + ": " + m.Text);
      return m.Buttons == TMessageButtons::YesNo ? QuestionAnswer : TModalResult::Ok;
    };
    d.FileDialog = [this](const TFileDialog& dialog) -> std::optional<TFileChoice> {
      FileDialogs.push_back(dialog);
      Log.push_back("file dialog " + dialog.Filter);
      if (FileAnswers.empty()) return std::nullopt;
      std::optional<std::string> answer = FileAnswers.front();
      FileAnswers.pop_front();
      if (!answer) return std::nullopt;
      return TFileChoice{{*answer}, FilterIndex};
    };
    d.ImportOptions = [this](TImportOptions& o) {
      Log.push_back("import options");
      return Import(o);
    };
    d.ExportOptions = [this](const TExportDialogSetup& s, TQVConvInfo& c) {
      Log.push_back("export options " + s.Caption);
      return Export(s, c);
    };
    d.PackFiles = [this](const TPackDialogSetup& s, TPackFields& f) {
      Log.push_back("pack " + s.Caption);
      return Pack(s, f);
    };
    d.JavaOptions = [this](std::string& name) {
      Log.push_back("java options");
      return Java(name);
    };
    d.About = [this] { Log.push_back("about"); };
    d.ElementList = [this](const std::vector<std::string>& lines) { ElementLines = lines; };
    d.TexturePreview = [this](const TBitmap24& texture) { Previewed = &texture; };
    return d;
  }

  void Watch(TWorkbench& w) {
    w.OnStatusChange = [this, &w] { Log.push_back("status " + w.Status()); };
    w.OnFileLabelChange = [this, &w] { Log.push_back("file label " + w.FileLabel()); };
    w.OnTreeChange = [this, &w] { Log.push_back(w.Tree().empty() ? "tree emptied" : "tree built"); };
    w.OnRecentFilesChange = [this, &w] { Log.push_back("recent " + std::to_string(w.RecentFiles().Entries().size())); };
    w.OnProgressChange = [this, &w] { ProgressSteps.push_back(w.Progress()); };
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : Messages) texts.push_back(m.Text);
    return texts;
  }
};

// A workbench over a fake window, its configuration in a scratch folder.
class WorkbenchTest : public testing::Test {
protected:
  WorkbenchTest() { Restart(); }

  // A new run of the program on the same configuration file.
  void Restart() {
    bench.reset();
    window = FakeWindow{};
    bench = std::make_unique<TWorkbench>(report, window.Dialogs(), ConfigFile());
    bench->ReaderProgram = VU3D_CLI;
    window.Watch(*bench);
  }

  std::string ConfigFile() const { return dir.File("RenderingConfig.ini"); }
  TWorkbench& W() { return *bench; }
  T3DScene& Scene() { return bench->Scene(); }

  // Two materials from the library, the first with a loaded texture; its
  // faces use texture coordinates below 0 and above 1.
  std::string WriteTwoMaterialModel(const std::string& name = "model.obj") {
    TBitmap24 texture(2, 2);
    texture.Fill(MakeColor(200, 100, 50));
    EXPECT_TRUE(ImageFile::WriteBMP(dir.File("brick.bmp"), texture));
    testsupport::WriteText(dir.File("model.mtl"),
                           "newmtl red\nKa 0.2 0 0\nKd 0.8 0.1 0.05\nmap_Kd brick.bmp\n"
                           "newmtl green\nKd 0 1 0\n");
    testsupport::WriteText(dir.File(name),
                           "mtllib model.mtl\n"
                           "v 0 0 0\nv 1 0 0\nv 1 1 2\nv 0 1 0\n"
                           "vt -0.1 0.5\nvt 1.2 0.5\nvt 0.5 0.5\n"
                           "g body\nusemtl red\nf 1/1 2/2 3/3\n"
                           "usemtl green\nf 1 3 4\n");
    return dir.File(name);
  }

  // One triangle and one polyline, no library.
  std::string WriteTriangleWithLine(const std::string& name = "tri.obj") {
    testsupport::WriteText(dir.File(name), "v 0 0 0\nv 1 2 3\nv 4 5 6\nf 1 2 3\nl 1 2 3\n");
    return dir.File(name);
  }

  void Load(const std::string& path) {
    W().OpenModel(path);
    ASSERT_EQ(W().FileLabel(), path) << testing::PrintToString(window.Log);
    window.Log.clear();
    window.Messages.clear();
    window.ProgressSteps.clear();
  }

  testsupport::TempDir dir;
  VectorReport report;
  FakeWindow window;
  std::unique_ptr<TWorkbench> bench;
};

}  // namespace shelltest
