#pragma once
// The application without its widgets: the objects the main window owns and
// every command of its menus, each with its order of steps and its messages.
//
// A front end (the desktop window, the command-line tool, a test) gives the
// workbench a Report for the report panel and a TDialogs whose callbacks
// stand for the modal dialogs and message boxes; it calls the command
// methods and shows the state the workbench keeps: status label, file label,
// progress bar, scene tree and recent-file list, each announced by its
// change event.
//
// Construction is the main window's creation and FormClose its closing: the
// configuration is read in the first and written in the second.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/QVdefinitions.h"
#include "import/ImportOptions.h"
#include "platform/OutputName.h"
#include "platform/Report.h"
#include "process/VertexOptimizer.h"
#include "shell/Config.h"
#include "shell/Dialogs.h"
#include "shell/PackList.h"
#include "shell/PalmPreview.h"
#include "shell/RecentFiles.h"
#include "shell/SceneTree.h"

class T3DScene;
class TMesh;
class TBitmap24;
class TObjParser;
class TOptimizedParser;
class TTextureLoader;
class TQV3DStreamDB;
class TRenderer;
class TViewer;

// The file an object export writes: a Palm database, a binary file or a
// Q3D object stream.
enum class TStreamTarget { PalmDatabase, Binary, Q3D };

// The file a pack writes: a Palm database or a binary file.
enum class TPackTarget { PalmDatabase, Binary };

// How one export flow sets up the options dialog before showing it.
struct TExportDialogSetup {
  std::string Caption;
  // The save dialog behind the "..." button.
  TFileDialog SaveDialog;
  // Type, creator and the two bit boxes apply to the Palm database only.
  bool PalmFieldsEnabled = false;
};

// How one pack command sets up the pack dialog before showing it.
struct TPackDialogSetup {
  std::string Caption;
  TFileDialog SaveDialog;
  // The "Properties" group (type, creator, bits) shows for the Palm target.
  bool PropertiesVisible = false;
};

// The fields of the pack dialog besides its file list; they keep their
// contents from one opening to the next.
struct TPackFields {
  std::string Creator = "ZZZZ";
  std::string Type = "strm";
  bool SetBackup = false;
  bool SetBundle = false;
  std::string FileName;
  // No control shows it, so the window leaves it empty and the database is
  // named after its file; the command line may set it.
  std::string DBName;
};

// The progress bar.
struct TProgressState {
  int32_t Min = 0;
  int32_t Max = 100;
  int32_t Position = 0;
  // A step of no known length that CancelLoad stops (Min = Max = 0): the
  // window shows a busy bar and a Cancel button.
  bool Busy = false;
  bool operator==(const TProgressState&) const = default;
};

// The modal parts of the window. A callback left empty stands for a dialog
// the user cancels and a message box the user closes at once (OK, or No to
// a question).
struct TDialogs {
  std::function<TModalResult(const TMessage&)> MessageBox;
  std::function<std::optional<TFileChoice>(const TFileDialog&)> FileDialog;
  // Shows the options and edits them; true for OK.
  std::function<bool(TImportOptions&)> ImportOptions;
  // Shows the settings and, on OK, stores what the user confirmed into them
  // (the file name as typed); true for OK. The window leaves DBName as it
  // comes (empty for the Palm flow); the command line may set it.
  std::function<bool(const TExportDialogSetup&, TQVConvInfo&)> ExportOptions;
  // Shows the pack dialog over PackList() and the fields; true for OK.
  std::function<bool(const TPackDialogSetup&, TPackFields&)> PackFiles;
  // Edits the render class name; true for OK.
  std::function<bool(std::string& renderClassName)> JavaOptions;
  std::function<void()> About;
  std::function<void(const std::vector<std::string>& lines)> ElementList;
  std::function<void(const TBitmap24& texture)> TexturePreview;
  // The command line writes each output under the name it is given.
  TOutputName OutputNaming = TOutputName::TargetExtension;
};

class TWorkbench {
public:
  // The main window's creation. An empty configFile reads and writes no
  // configuration (the command-line tool); the window passes
  // Config::DefaultConfigFile().
  TWorkbench(Report& report, TDialogs dialogs, std::string configFile);
  ~TWorkbench();
  TWorkbench(const TWorkbench&) = delete;
  TWorkbench& operator=(const TWorkbench&) = delete;

  // ---- main window ----
  // Shows the About box on the very first start.
  void FormShow();
  // Writes the configuration, then releases the scene and its companions;
  // nothing but FormClose itself (which then does nothing) may be called
  // afterwards.
  void FormClose();

  // ---- File menu ----
  // The commands that read or write a file answer true when they did, false
  // when the user cancelled or the command failed (after telling the user).
  // A command that changes the picture draws it once, at its end.
  // The open dialog, then OpenModel.
  void ChooseAndOpenModel();
  // A model or a packed scene, as the format table names the file: what the
  // open dialog, a drop and the command line load alike.
  bool Open(std::string fileName);
  // Open, then `setView` on top of the view the load set: one picture of
  // both, drawn at the end. `setView` runs only after a successful load.
  bool OpenWithView(std::string fileName, const std::function<void()>& setView);
  // One import from start to end: options dialog, recent list, parse, view
  // reset, tree, labels and report. The name is taken by value: it may be
  // an entry of the recent list, which the import reorders.
  bool OpenModel(std::string fileName);
  bool OpenRecentFile(std::string caption);
  // Asked while the progress is Busy: the load stops at its next step and
  // fails with "Load cancelled.".
  void CancelLoad() { cancelRequested_ = progress_.Busy; }
  // The scene optimized, then saved as .p3d under the name the user chooses.
  bool SavePacked();
  // The open dialog, then LoadPacked; the status is "Ready" afterwards.
  void ChooseAndLoadPacked();
  // One .p3d load; the recent-file list is not touched.
  bool LoadPacked(const std::string& fileName);
  // The picture as shown, as BMP or JPEG under the name the user chooses.
  void SaveCapture();
  bool ExportJava();
  // After the user confirms.
  void ClearRecentFiles();

  // ---- Scene menu ----
  // The four check items toggle the settings of Viewer() themselves;
  // FormClose stores them. Copying the picture to the clipboard is the
  // window's own: it needs the platform clipboard.
  void ClearScene();
  void OptimizeVertices();
  // The element list, numbers with the user's decimal separator.
  void ShowElementList(char decimalSeparator);
  // The view as the handheld shows it (16-bit colours, textures as the
  // export writes them), or the ordinary picture; drawn once.
  void SetPalmColours(bool on);
  bool PalmColours() const { return palmColours_; }

  // ---- VU++ menu ----
  // The loaded object through the options dialog into one file.
  bool ExportStream(TStreamTarget target);
  // The files of the pack dialog into one file.
  bool PackObjects(TPackTarget target);
  // The first polyline as a binary camera path, from its last vertex to its
  // first when reversed.
  bool SaveCameraPath(bool reversed);
  // The chosen file cut into parts of 64000 bytes beside it.
  bool SplitFile();

  // ---- tree popup ----
  // The texture of the selected node in the preview dialog.
  void ViewTexture(const TTreeNode* selected);

  // ---- what the window shows ----
  const std::string& Status() const { return status_; }
  const std::string& FileLabel() const { return fileLabel_; }
  const TProgressState& Progress() const { return progress_; }
  // Its material and texture nodes point into the scene: a command that
  // changes the scene rebuilds or empties the tree before it returns.
  const TSceneTree& Tree() const { return tree_; }
  const TRecentFiles& RecentFiles() const { return recentFiles_; }
  bool FirstLaunch() const { return config_.FirstLaunch; }

  std::function<void()> OnStatusChange;
  std::function<void()> OnFileLabelChange;
  std::function<void()> OnProgressChange;
  std::function<void()> OnTreeChange;
  std::function<void()> OnRecentFilesChange;
  // After a load has shown its scene and reported on it.
  std::function<void()> OnModelShown;

  // ---- the owned objects ----
  T3DScene& Scene() { return *scene_; }
  TRenderer& Renderer() { return *renderer_; }
  TObjParser& ObjParser() { return *objParser_; }
  // The pictures of the model loaded last, and why the others did not load.
  const TTextureLoader& LoadedTextures() const;
  TViewer& Viewer() { return *viewer_; }
  TQV3DStreamDB& Exporter() { return *exporter_; }
  // Kept between exports for the run; never stored in the configuration.
  TQVConvInfo& ExportSettings() { return exportSettings_; }
  // The pack dialog's file list, kept for the run.
  TPackList& PackList() { return packList_; }
  TPackFields& PackFields() { return packFields_; }
  const std::string& ConfigFile() const { return configFile_; }
  // The command-line program whose hidden reader mode reads the models
  // Assimp takes, in a child process; the window's is beside it.
  std::string ReaderProgram;

private:
  struct TExportFlow;
  struct TPackFlow;

  void LoadConfigFile();
  void SaveConfigFile();
  void ConnectOptimizerEvents();
  void ConnectExporterEvents();

  TModalResult Show(TMessageKind kind, const std::string& text, TMessageButtons buttons = TMessageButtons::Ok);
  // A confirmation on success, an error box on failure; answers `done`.
  bool ShowOutcome(bool done, const char* success, const std::string& failure);
  std::optional<std::string> ChooseFile(const TFileDialog& dialog, int* filterIndex = nullptr);

  void SetStatus(const std::string& text);
  void SetFileLabel(const std::string& text);
  void SetProgress(const TProgressState& state);
  void UpdateTreeScene();
  void ClearTree();
  void ChangeRecentFiles(const std::function<void(TRecentFiles&)>& change);

  // The steps a load shares before and after its reader.
  void BeginLoad(const std::string& fileName);
  std::string MissingFileMessage(const std::string& fileName) const;
  // A reader's warnings as the load's report will show them.
  void NoteWarnings(const std::vector<std::string>& warnings);
  // The model read into the scene by its format's reader, fitted to the
  // scene where it exceeds it; false with `error` to show.
  bool ReadModel(const std::string& fileName, std::string& error);
  bool ReadObjModel(const std::string& fileName, std::string& error);
  bool ReadAssimpModel(const std::string& fileName, std::string& error);
  bool FitIntoScene(TMesh& mesh, std::string& error);
  // Between the steps of a fit: the busy bar, the window's events, and
  // whether the user let it go on.
  bool KeepFitting();
  TImportOptions ImportOptions() const;
  void ShowLoadedScene(const std::string& fileName);

  bool ExportFlow(const TExportFlow& flow);
  bool PackFlow(const TPackFlow& flow);


  Report& report_;
  TDialogs dialogs_;
  std::string configFile_;
  TConfig config_;
  TRecentFiles recentFiles_;

  std::unique_ptr<TObjParser> objParser_;
  std::unique_ptr<T3DScene> scene_;
  std::unique_ptr<TRenderer> renderer_;
  std::unique_ptr<TViewer> viewer_;
  TOptimizerEvents optimizerEvents_;
  TQVConvInfo exportSettings_;
  std::unique_ptr<TQV3DStreamDB> exporter_;
  std::unique_ptr<TOptimizedParser> optimizedParser_;
  // The texture loader of the reader of the model on view. The Assimp
  // reader loads its pictures in its child and says itself which failed.
  const TTextureLoader* texturesOnView_ = nullptr;
  std::unique_ptr<TTextureLoader> childTextures_;
  // The file of the model on view; empty when none is.
  std::string modelFile_;
  bool palmColours_ = false;
  TPalmPreview palmPreview_;

  TPackList packList_;
  TPackFields packFields_;
  std::string javaRenderClassName_;
  // The import options the parser does not keep.
  int64_t maxFaces_ = 0;
  bool reduce_ = true;
  bool cancelRequested_ = false;
  // The report lines of a model's reader and of its fit to the scene.
  std::vector<std::pair<TLineKind, std::string>> loadNotes_;

  std::string status_ = "Ready";
  std::string fileLabel_ = "none";
  TProgressState progress_;
  TSceneTree tree_;
};
