/*
 * Carries out the commands of the window and the command line on one shared scene: loading,
 * saving, exporting, packing and the settings around them. Commands ask through the callbacks in
 * dialogs_ and answer through Show and report_. Status, progress, tree and recent files are stored
 * first and then announced through a callback, so the object also works with no window attached. A
 * load runs BeginLoad, then a reader, then either ShowLoadedScene or a clearing of the scene. Each
 * reader has its own texture loader, and texturesOnView_ names the one that belongs to the latest
 * load.
 */
#include "shell/Workbench.h"

#include <algorithm>

#include "auxexport/CameraPathGen.h"
#include "auxexport/FileSplitter.h"
#include "auxexport/JavaExport.h"
#include "export/ZO3VStreamDB.h"
#include "import/IsolatedReader.h"
#include "import/TextureLoader.h"
#include "import/WaveFrontParser.h"
#include "packed/OptimizedParser.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/MessagePump.h"
#include "process/MeshToScene.h"
#include "process/SceneFit.h"
#include "process/VertexOptimizer.h"
#include "render/Renderer.h"
#include "render/Viewer.h"
#include "scene/MaterialColour.h"
#include "scene/Structure3D.h"
#include "shell/ElementList.h"
#include "shell/FormatTable.h"

namespace {

const TFileDialog OpenDialogOBJ{TFileDialogKind::Open, "Open OBJ file (WAVEFRONT)",
                                FormatTable::DialogFilter(TFormatKind::ModelInput), false, false};
const TFileDialog SaveDialogP3D{TFileDialogKind::Save, "Save P3D file",
                                FormatTable::DialogFilter(TFormatKind::PackedScene), false, true};
const TFileDialog OpenDialogP3D{TFileDialogKind::Open, "", FormatTable::DialogFilter(TFormatKind::PackedScene), false,
                                false};
const TFileDialog SaveCaptureDialog{TFileDialogKind::Save, "Save scene capture as Bitmap",
                                    FormatTable::DialogFilter(TFormatKind::Picture), false, true};
const TFileDialog DlgSaveJava{TFileDialogKind::Save, "", FormatTable::DialogFilter(TFormatKind::JavaSource), false,
                              true};
const TFileDialog SaveDialogPath{TFileDialogKind::Save, "Save camera path as binary file",
                                 FormatTable::DialogFilter(TFormatKind::CameraPath), false, false};
const TFileDialog OpenSplit{TFileDialogKind::Open, "Open file to split",
                            FormatTable::DialogFilter(TFormatKind::SplitInput), false, false};

const char* const NoOutputFileName = "You must specify an ouptut file name";

// The window shows an unloaded texture in the tree; the report says so as
// well, with the reason the loader found, so that a terminal user learns it
// and the window's report keeps it. A texture found only by the end of its
// name says which file it took.
void ReportTextureLookups(const T3DScene& scene, const TTextureLoader& textures, Report& report) {
  // Goes through the maps of each material, so a picture that two materials name is reported once
  // for each of them.
  for (int32_t i = 0; i < scene.MaterialCount; ++i) {
    const TMaterial& m = *scene.Materials[i];
    const std::pair<const char*, const TMmapK*> maps[] = {
        {"map_Ka", &m.MapKa}, {"map_Kd", &m.MapKd}, {"map_Ks", &m.MapKs}, {"map_Ns", &m.MapNs}, {"map_d", &m.MapD}};
    for (const auto& [keyword, map] : maps) {
      // An empty name means that the material asks for no such map, which is nothing to warn
      // about.
      if (map->FileName.empty()) continue;
      const std::string texture = "WARNING: Texture \"" + map->FileName + "\" (" + keyword + " of material \"" + m.Name;
      if (map->Loaded) {
        // An empty answer means there is no substitute to report, so a loaded texture usually
        // passes in silence.
        if (const std::string taken = textures.TakenFrom(map->FileName); !taken.empty())
          report.Add(TLineKind::Warning, texture + "\") not found where named: taken from " + taken + ".");
        continue;
      }
      // A loader without a reason did not read the picture: the reader
      // that did has said why.
      if (textures.Reason(map->FileName).empty()) continue;
      report.Add(TLineKind::Warning, texture + "\") not loaded: " + textures.Reason(map->FileName) + ".");
    }
  }
}

// Said after the missing textures, which are often why.
void ReportUncolouredMaterials(const T3DScene& scene, Report& report) {
  if (const std::string warning = NoColourWarning(scene); !warning.empty())
    report.Add(TLineKind::Warning, "WARNING: " + warning);
}

// The pack dialog's fields as the exporter's settings; the binary file has
// no database fields.
TQVConvInfo PackSettings(const TPackFields& fields, bool palm, TOutputName naming) {
  TQVConvInfo settings{};
  settings.FileName = fields.FileName;
  settings.Naming = naming;
  if (!palm) return settings;
  settings.DBName = fields.DBName;
  settings.DBType = fields.Type;
  settings.DBCreator = fields.Creator;
  settings.SetBundle = fields.SetBundle;
  settings.SetBackup = fields.SetBackup;
  return settings;
}

// A failure box says why, below its first line: the errors the command
// reported, then the writer's own reason when the report lacks it.
std::string FailureText(const char* failure, std::vector<std::string> reasons, const std::string& writerReason) {
  // The writer's reason may already have come through the report; the search keeps it from
  // appearing twice. With the one reason "disk full" from both sides, the box shows the failure
  // line and "disk full" once below it. The list is a copy, so the caller's errors stay as they
  // were.
  if (!writerReason.empty() && std::find(reasons.begin(), reasons.end(), writerReason) == reasons.end())
    reasons.push_back(writerReason);
  std::string text = failure;
  for (const std::string& reason : reasons) text += "\r\n" + reason;
  return text;
}

}  // namespace

// What tells the three single-object exports apart.
struct TWorkbench::TExportFlow {
  const char* Caption;
  TFormat Format;
  bool Palm;
  // The settings flag that selects this output, held as a pointer to member so that ExportFlow can
  // set it without a switch.
  bool TQVConvInfo::*Target;
  const char* Success;
  const char* Failure;
};

// What tells the two pack commands apart.
struct TWorkbench::TPackFlow {
  // True for the database, which takes the name, type, creator and flag fields; it also chooses
  // between PackToPDB and PackToBin.
  bool Palm;
  const char* Caption;
  const char* SaveTitle;
  TFormat Format;
  const char* Success;
  const char* Failure;
};

// ---- creation and closing ----

TWorkbench::TWorkbench(Report& report, TDialogs dialogs, std::string configFile)
    : report_(report), dialogs_(std::move(dialogs)), configFile_(std::move(configFile)) {
  // The order matters: the viewer is built on the renderer and the scene, and LoadConfigFile
  // writes into both viewer and renderer. The exporter must exist before its events are connected.
  objParser_ = std::make_unique<TObjParser>();
  scene_ = std::make_unique<T3DScene>();
  renderer_ = std::make_unique<TRenderer>();
  viewer_ = std::make_unique<TViewer>(*renderer_, *scene_);
  LoadConfigFile();
  viewer_->InitCamera();
  viewer_->LightFollowsCamera = false;
  ConnectOptimizerEvents();
  exportSettings_ = InitialConvInfo();
  exporter_ = std::make_unique<TQV3DStreamDB>();
  ConnectExporterEvents();
  optimizedParser_ = std::make_unique<TOptimizedParser>();
  childTextures_ = std::make_unique<TTextureLoader>();
  // Points at the OBJ parser's loader from the start, so LoadedTextures has an object to return
  // before the first load.
  texturesOnView_ = &objParser_->MaterialParser.Textures;
  ReaderProgram = IsolatedReader::ProgramBesideExecutable();
}

TWorkbench::~TWorkbench() = default;

void TWorkbench::ConnectOptimizerEvents() {
  // The handlers capture this and are kept in a member, so each later run of the optimizer reports
  // through the same status, progress and tree.
  optimizerEvents_.OnOptimizationStart = [this](int32_t min, int32_t max) {
    SetStatus("Optimization...");
    SetProgress({min, max, min});
  };
  optimizerEvents_.OnOptimizationProgress = [this](int32_t position) {
    SetProgress({progress_.Min, progress_.Max, position});
  };
  optimizerEvents_.OnOptimizationEnd = [this] {
    // Puts the bar back at its lower end but keeps the range.
    SetProgress({progress_.Min, progress_.Max, progress_.Min});
    SetStatus("Ready");
    // The tree shows the scene's counts, so it is rebuilt from the scene as the optimizer leaves
    // it.
    UpdateTreeScene();
  };
}

void TWorkbench::ConnectExporterEvents() {
  // The record count sets the range and each progress event adds one: with 12 records the bar runs
  // from 0 to 12, and the ending event sets it back to 0.
  exporter_->OnRecordCount = [this](TQV3DStreamDB&, int32_t records) { SetProgress({0, records, 0}); };
  exporter_->OnProgressDB = [this](TQV3DStreamDB&) {
    SetProgress({progress_.Min, progress_.Max, progress_.Position + 1});
  };
  exporter_->OnEndingDB = [this](TQV3DStreamDB&) { SetProgress({progress_.Min, progress_.Max, 0}); };
}

void TWorkbench::FormShow() {
  if (config_.FirstLaunch && dialogs_.About) dialogs_.About();
  // Cleared even when there is no About dialog to show; the change reaches the file when
  // SaveConfigFile next runs.
  config_.FirstLaunch = false;
}

void TWorkbench::FormClose() {
  // The scene pointer doubles as the mark of an open workbench, so a second call neither saves nor
  // touches the released objects.
  if (!scene_) return;  // already closed
  // Must come before the resets, because the values to save are read back from the viewer and the
  // renderer.
  SaveConfigFile();
  // Tree nodes point into the scene, so they go before it does.
  ClearTree();
  objParser_.reset();
  // The viewer was built on references to the renderer and the scene and is therefore released
  // before them.
  viewer_.reset();
  renderer_.reset();
  scene_.reset();
  exporter_.reset();
  optimizedParser_.reset();
}

// ---- configuration ----

void TWorkbench::LoadConfigFile() {
  // With no file name the defaults in config_ stand, and they are applied below just the same. A
  // notice from the loader becomes a warning and does not stop the start.
  if (!configFile_.empty())
    if (const std::string notice = Config::LoadConfigFile(configFile_, config_, recentFiles_); !notice.empty())
      report_.Add(TLineKind::Warning, notice);
  viewer_->RealTimeDepthUpdate = config_.RealTimeDepthUpdate;
  viewer_->InvertCamMovement = config_.InvertCamMovement;
  viewer_->WiredWhileMoving = config_.WiredWhileMoving;
  viewer_->ZoomAutoAfterLoading = config_.ZoomAutoAfterLoading;
  renderer_->SetBackColor(config_.BackColor);
  renderer_->WireColor = config_.WireColor;
}

void TWorkbench::SaveConfigFile() {
  if (configFile_.empty()) return;
  // The viewer and the renderer hold the live values, which may have changed since the start, so
  // they are copied back before writing.
  config_.RealTimeDepthUpdate = viewer_->RealTimeDepthUpdate;
  config_.InvertCamMovement = viewer_->InvertCamMovement;
  config_.WiredWhileMoving = viewer_->WiredWhileMoving;
  config_.ZoomAutoAfterLoading = viewer_->ZoomAutoAfterLoading;
  config_.BackColor = renderer_->BackColor;
  config_.WireColor = renderer_->WireColor;
  // A configuration that cannot be written is no reason to keep the window open.
  Config::SaveConfigFile(configFile_, config_, recentFiles_);
}

void TWorkbench::ClearRecentFiles() {
  if (Show(TMessageKind::Question, "Do you really want to remove all recent files?", TMessageButtons::YesNo) ==
      TModalResult::Yes)
    ChangeRecentFiles([](TRecentFiles& list) { list.Clear(); });
}

// ---- what the window shows ----

TModalResult TWorkbench::Show(TMessageKind kind, const std::string& text, TMessageButtons buttons) {
  // With no message box a yes/no question counts as answered No, so an action that needs consent
  // is not taken unasked; other messages count as acknowledged.
  if (dialogs_.MessageBox) return dialogs_.MessageBox({kind, text, buttons});
  return buttons == TMessageButtons::YesNo ? TModalResult::No : TModalResult::Ok;
}

bool TWorkbench::ShowOutcome(bool done, const char* success, const std::string& failure) {
  if (done)
    Show(TMessageKind::Information, success);
  else
    Show(TMessageKind::Error, failure);
  // Handing the result back lets a command show its outcome and return it in one statement.
  return done;
}

std::optional<std::string> TWorkbench::ChooseFile(const TFileDialog& dialog, int* filterIndex) {
  // A missing dialog, a cancelled one and an empty choice all come back as no file, so callers
  // need a single test. Of several chosen names only the first is used.
  if (!dialogs_.FileDialog) return std::nullopt;
  std::optional<TFileChoice> choice = dialogs_.FileDialog(dialog);
  if (!choice || choice->FileNames.empty()) return std::nullopt;
  // Written only after a choice, so the caller's starting value survives a cancelled dialog.
  if (filterIndex) *filterIndex = choice->FilterIndex;
  return choice->FileNames.front();
}

void TWorkbench::SetStatus(const std::string& text) {
  // Stored before the callback runs, so a listener that reads the status back gets the new text.
  status_ = text;
  if (OnStatusChange) OnStatusChange();
}

void TWorkbench::SetFileLabel(const std::string& text) {
  fileLabel_ = text;
  if (OnFileLabelChange) OnFileLabelChange();
}

void TWorkbench::SetProgress(const TProgressState& state) {
  progress_ = state;
  if (OnProgressChange) OnProgressChange();
}

// The leading :: below picks the free function that builds the tree; the plain name would mean
// this method.
void TWorkbench::UpdateTreeScene() {
  ::UpdateTreeScene(*scene_, tree_);
  if (OnTreeChange) OnTreeChange();
}

void TWorkbench::ClearTree() {
  tree_.clear();
  if (OnTreeChange) OnTreeChange();
}

void TWorkbench::ChangeRecentFiles(const std::function<void(TRecentFiles&)>& change) {
  // Notifies once after the whole edit, also when the edit left the list as it was.
  change(recentFiles_);
  if (OnRecentFilesChange) OnRecentFilesChange();
}

// ---- loading ----

const TTextureLoader& TWorkbench::LoadedTextures() const { return *texturesOnView_; }

void TWorkbench::ChooseAndOpenModel() {
  if (std::optional<std::string> fileName = ChooseFile(OpenDialogOBJ)) Open(*fileName);
}

bool TWorkbench::Open(std::string fileName) {
  // A packed scene goes straight to its loader: it passes neither the import options nor the
  // recent list, which belong to OpenModel.
  if (FormatTable::ModelReader(fileName) == TFormat::PackedScene) return LoadPacked(fileName);
  return OpenModel(std::move(fileName));
}

bool TWorkbench::OpenWithView(std::string fileName, const std::function<void()>& setView) {
  bool loaded = false;
  // Load and view setting run inside one ChangeView call. The view is set only after a successful
  // load, since it is meant for the new scene, and the captured flag carries the result out.
  viewer_->ChangeView([&] {
    loaded = Open(std::move(fileName));
    if (loaded) setView();
  });
  return loaded;
}

// The caption is taken by value because OpenModel reorders the list and may remove the very entry
// the caption came from.
bool TWorkbench::OpenRecentFile(std::string caption) { return OpenModel(std::move(caption)); }

TImportOptions TWorkbench::ImportOptions() const {
  return {objParser_->ReverseV, objParser_->ReverseU, objParser_->VertexOrder, maxFaces_, reduce_};
}

// Asks for the options, checks the file, reads it and then shows either the scene or the reason
// for failure. The steps before BeginLoad can still return with the current scene untouched; after
// it, the old scene is given up.
bool TWorkbench::OpenModel(std::string fileName) {
  TImportOptions options = ImportOptions();
  // Without an options dialog nothing is loaded. A cancelled dialog leaves the stored options
  // unchanged, as it edits a copy.
  if (!dialogs_.ImportOptions || !dialogs_.ImportOptions(options)) return false;
  // Kept in the parser and the members, so the next load offers the same choices, even if this
  // file turns out to be missing.
  objParser_->ReverseV = options.ReverseV;
  objParser_->ReverseU = options.ReverseU;
  objParser_->VertexOrder = options.VertexOrder;
  maxFaces_ = options.MaxFaces;
  reduce_ = options.Reduce;

  ChangeRecentFiles([&](TRecentFiles& list) { list.ConfigAddRecentFile(fileName, true); });
  if (!FileSystem::FileExists(fileName)) {
    Show(TMessageKind::Error, MissingFileMessage(fileName));
    // Takes back the entry added just above, along with any older one of that name, since adding a
    // listed name only moves it.
    ChangeRecentFiles([&](TRecentFiles& list) { list.ConfigRemoveRecentFile(fileName); });
    return false;
  }

  // Lives until the method returns and so spans the reading as well as the reports that follow.
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Load, report_);
  BeginLoad(fileName);
  std::string error;
  const bool loaded = ReadModel(fileName, error);
  if (loaded) {
    objParser_->ReleaseText();
    ShowLoadedScene(fileName);
    report_.Add("Parsing file complete.");
    // Notes gathered during reading were held back until now so that they follow the completion
    // line.
    for (const auto& [kind, line] : loadNotes_) report_.Add(kind, line);
    if (scene_->HasTexCoordsBelowZero()) report_.Add(TLineKind::Warning, "WARNING: Some Vt are < 0.");
    if (scene_->HasTexCoordsAboveOne()) report_.Add(TLineKind::Warning, "WARNING: Some Vt are > 1.");
    ReportTextureLookups(*scene_, LoadedTextures(), report_);
    ReportUncolouredMaterials(*scene_, report_);
    if (OnModelShown) OnModelShown();
  } else {
    // A failed read may have filled part of the scene, so what is there is dropped rather than
    // shown.
    scene_->Clear();
    ClearTree();
    // The user who stopped the load needs no error box, only its outcome.
    if (cancelRequested_) {
      Show(TMessageKind::Information, error);
    } else {
      // The other formats' reader names the file and its reason in one line
      // of its own; only the OBJ parser's messages need to be introduced.
      const bool parser = FormatTable::ModelReader(fileName) != TFormat::AssimpModel;
      Show(TMessageKind::Error, parser ? "Parse Error: \r\n" + error : error);
      // The box goes away; the log pane keeps the reason in view.
      report_.Add(TLineKind::Error, error);
    }
    SetFileLabel("none");
  }
  SetStatus("Ready");
  return loaded;
}

// The command line keeps no recent list, so it is not told of one.
std::string TWorkbench::MissingFileMessage(const std::string& fileName) const {
  const std::string missing = "The file \"" + fileName + "\" doesn't exist.";
  return configFile_.empty() ? missing : missing + "\n\rIts reference will be removed from the recent list.";
}

void TWorkbench::NoteWarnings(const std::vector<std::string>& warnings) {
  // Held in loadNotes_ instead of going to the report at once; OpenModel prints them only if the
  // load succeeds.
  for (const std::string& warning : warnings) loadNotes_.emplace_back(TLineKind::Warning, "WARNING: " + warning);
}

bool TWorkbench::ReadModel(const std::string& fileName, std::string& error) {
  // Both are reset for each load, so neither old notes nor an earlier request to stop carries
  // over.
  loadNotes_.clear();
  cancelRequested_ = false;
  const bool assimp = FormatTable::ModelReader(fileName) == TFormat::AssimpModel;
  // Chosen together with the reader, so that the texture report later asks the loader that belongs
  // to this file.
  texturesOnView_ = assimp ? childTextures_.get() : &objParser_->MaterialParser.Textures;
  return assimp ? ReadAssimpModel(fileName, error) : ReadObjModel(fileName, error);
}

// A file the scene holds loads as it always did; one it refuses for a
// capacity is read again without one and fitted, or refused by the fit with
// the model's figures when the user keeps reduction off.
bool TWorkbench::ReadObjModel(const std::string& fileName, std::string& error) {
  if (objParser_->ParseFile(fileName, *scene_)) {
    NoteWarnings(objParser_->Warnings);
    // A limit of zero or less means that the user set none. With a limit of 5000, a scene of 4200
    // elements is kept as read, while one of 8000 goes back to a mesh and through the fit.
    if (maxFaces_ <= 0 || scene_->ElementCount <= maxFaces_) return true;
    TMesh mesh = SceneToMesh(*scene_);
    return FitIntoScene(mesh, error);
  }
  error = objParser_->ErrorMessage;
  // Only a capacity failure earns a second reading; for any other the parser's message already in
  // error is the answer.
  if (!objParser_->CapacityExceeded) return false;
  TMesh mesh;
  // This overload also fills a mesh, which takes the whole model where the scene alone could not.
  if (!objParser_->ParseFile(fileName, *scene_, mesh)) {
    error = objParser_->ErrorMessage;
    return false;
  }
  NoteWarnings(objParser_->Warnings);
  return FitIntoScene(mesh, error);
}

bool TWorkbench::ReadAssimpModel(const std::string& fileName, std::string& error) {
  // Left empty for this load: the reader loads the pictures itself and gives its own warnings, so
  // ReportTextureLookups finds no reason here and adds no second one.
  childTextures_->Clear();
  TMeshRead read;
  if (!IsolatedReader::TReader(ReaderProgram).Read(fileName, ImportOptions(), read, error)) return false;
  NoteWarnings(read.Warnings);
  return FitIntoScene(read.Mesh, error);
}

// Reduces the mesh if needed and moves it into the scene. Exceptions end here: the caller gets
// false with the text in error, and cancelRequested_ tells a stop by the user from a real failure.
bool TWorkbench::FitIntoScene(TMesh& mesh, std::string& error) {
  // The user's limit applies when it is positive; otherwise the bound is MaxElements. For example,
  // 5000 is passed on as 5000, and 0 becomes MaxElements.
  const TSceneFitOptions options{maxFaces_ > 0 ? maxFaces_ : int64_t{MaxElements}, reduce_};
  bool fitted = false;
  try {
    for (const TFitNote& note : FitMeshToScene(mesh, options, [this] { return KeepFitting(); })) {
      if (note.Kind == TFitNote::Warning)
        loadNotes_.emplace_back(TLineKind::Warning, "WARNING: " + note.Text);
      else
        loadNotes_.emplace_back(TLineKind::Report, note.Text);
    }
    // Reached only when the fit has finished, so a stopped or failed fit never moves its
    // half-reduced mesh into the scene.
    MoveMeshToScene(mesh, *scene_);
    fitted = true;
  } catch (const std::exception& e) {
    error = e.what();
    // Left set only when the fit stopped for it.
    cancelRequested_ = dynamic_cast<const ECancelled*>(&e) != nullptr;
  }
  // Runs after success and failure alike, so the busy display does not outlast the fit.
  if (progress_.Busy) SetProgress({});
  return fitted;
}

bool TWorkbench::KeepFitting() {
  // The display switches to busy on the first call of a fit; later calls find it set and skip
  // this.
  if (!progress_.Busy) {
    SetStatus("Reducing model...");
    SetProgress({0, 0, 0, true});
  }
  // The fit holds this thread, so pending messages are handled here; without that a request to
  // stop could not arrive before the flag is read.
  MessagePump::ProcessMessages();
  return !cancelRequested_;
}

void TWorkbench::BeginLoad(const std::string& fileName) {
  SetStatus("Parsing file...");
  report_.Clear();
  report_.Add("Parsing file \"" + fileName + "\"...");
  viewer_->SetFreezeMode();
  // Forgotten before reading, so after a failed load an export does not suggest the name of the
  // earlier model.
  modelFile_.clear();
  palmPreview_.Forget();
  // Lets the window show the new status before the reader takes over the thread.
  MessagePump::ProcessMessages();
}

// The tree does not depend on the view, so it is rebuilt before the view
// reset rather than inside it.
void TWorkbench::ShowLoadedScene(const std::string& fileName) {
  UpdateTreeScene();
  viewer_->ViewLoadedScene();
  SetFileLabel(fileName);
  // Set only once a load has succeeded; ExportFlow derives its suggested file name from it.
  modelFile_ = fileName;
}

void TWorkbench::ChooseAndLoadPacked() {
  if (std::optional<std::string> fileName = ChooseFile(OpenDialogP3D))
    LoadPacked(*fileName);
  else
    SetStatus("Ready");
}

// Follows the same course as OpenModel, but with no options, no fit and no entry in the recent
// list.
bool TWorkbench::LoadPacked(const std::string& fileName) {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Load, report_);
  BeginLoad(fileName);
  // The packed reader has its own loader, which the texture report below must ask.
  texturesOnView_ = &optimizedParser_->Textures;
  const bool loaded = optimizedParser_->LoadFromFile(fileName, *scene_);
  if (loaded) {
    ShowLoadedScene(fileName);
    report_.Add("Parsing file complete.");
    ReportTextureLookups(*scene_, LoadedTextures(), report_);
    ReportUncolouredMaterials(*scene_, report_);
    if (OnModelShown) OnModelShown();
  } else {
    scene_->Clear();
    ClearTree();
    Show(TMessageKind::Error, WithReason("Unable to load P3D file: " + fileName, optimizedParser_->FailureReason));
    SetFileLabel("none");
    report_.Add("Parsing file error, 3D object not loaded.");
  }
  SetStatus("Ready");
  return loaded;
}

// ---- saving ----

bool TWorkbench::SavePacked() {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Command, report_);
  // Checked before the dialog, so nobody is asked to name a file that would have no content.
  if (scene_->VertexCount <= 0) {
    Show(TMessageKind::Warning, "Nothing to save.");
    return false;
  }
  std::optional<std::string> fileName = ChooseFile(SaveDialogP3D);
  // Leaving here, before the optimizer runs, keeps the scene as it was when the dialog is
  // cancelled. Past this point the scene on view itself is optimized, not a copy.
  if (!fileName) return false;
  ::OptimizeVertices(*scene_, report_, optimizerEvents_);
  const bool saved = optimizedParser_->SaveToFile(*fileName, *scene_, dialogs_.OutputNaming);
  // Listed before the outcome is looked at, so pictures already written are named even when the
  // save fails.
  for (const std::string& picture : optimizedParser_->WrittenTextures)
    report_.Add("Embedded texture written as \"" + picture + "\".");
  if (saved)
    Show(TMessageKind::Information, "File successfully created.");
  else
    Show(TMessageKind::Error,
         WithReason("Unable to save/create P3D file: " + *fileName, optimizedParser_->FailureReason));
  return saved;
}

void TWorkbench::SaveCapture() {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Command, report_);
  // The starting value stands for a bitmap; the filter the user picks in the dialog replaces it
  // and decides the picture format.
  int filterIndex = cfBitmap;
  std::optional<std::string> fileName = ChooseFile(SaveCaptureDialog, &filterIndex);
  std::string why;
  // Only a failure is announced; a cancelled dialog and a finished capture both end without a
  // message.
  if (fileName && !viewer_->SaveCapture(*fileName, filterIndex, &why))
    Show(TMessageKind::Error, WithReason(SaveCaptureError, why));
}

bool TWorkbench::ExportJava() {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Command, report_);
  // The dialog edits the stored class name directly, so the next export offers it again.
  if (!dialogs_.JavaOptions || !dialogs_.JavaOptions(javaRenderClassName_)) return false;
  // The dot is added only to a real name: "Render" gives "Render." and an empty name stays empty,
  // so no lone dot is passed on.
  const std::string prefix = javaRenderClassName_.empty() ? "" : javaRenderClassName_ + ".";
  std::optional<std::string> fileName = ChooseFile(DlgSaveJava);
  if (!fileName) return false;
  if (!IsJavaExportable(*scene_)) {
    Show(TMessageKind::Warning, "File not created, maybe scene is empty.");
    return false;
  }
  std::string message, note;
  const bool written = ExportToJava(*scene_, *fileName, prefix, message, note, dialogs_.OutputNaming);
  // The note is reported whether or not the export succeeded.
  if (!note.empty()) report_.Add(note);
  if (written)
    Show(TMessageKind::Information, "File successfully created");
  else
    Show(TMessageKind::Error, message);
  return written;
}

bool TWorkbench::SaveCameraPath(bool reversed) {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Command, report_);
  std::optional<std::string> fileName = ChooseFile(SaveDialogPath);
  if (!fileName) return false;
  TCamPathGen generator;
  const bool saved = generator.SaveLineAsPath(*fileName, reversed, *scene_, dialogs_.OutputNaming);
  if (saved)
    Show(TMessageKind::Information, "Camera Path successfuly created.");
  else
    Show(TMessageKind::Error, WithReason("Fail to save Camera Path.", generator.ErrorMessage));
  return saved;
}

bool TWorkbench::SplitFile() {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Command, report_);
  std::optional<std::string> fileName = ChooseFile(OpenSplit);
  if (!fileName) return false;
  int32_t parts = 0;
  std::string why;
  // Both the number of parts and the reason come back through arguments; which one is shown
  // depends on the result.
  const bool split = FileSplitter::SplitFile(*fileName, parts, &why);
  if (split)
    Show(TMessageKind::Information, "File successfully cut in " + std::to_string(parts) + " parts.");
  else
    Show(TMessageKind::Error, WithReason("Unable to split the file.", why));
  return split;
}

// ---- exports ----

bool TWorkbench::ExportStream(TStreamTarget target) {
  // Indexed by the value of TStreamTarget, so the rows must stay in the order of its enumerators.
  static const TExportFlow flows[] = {
      {"Palm Database options", TFormat::PalmDatabase, true, &TQVConvInfo::MakePDB,
       "Palm database successfully created (StreamFileDB).", "Fail to create PDB."},
      {"Binary file options", TFormat::StreamFile, false, &TQVConvInfo::MakeBin,
       "Binary file successfully created (*.bin).", "Fail to create binary file."},
      {"Binary file options", TFormat::SingleObject, false, &TQVConvInfo::MakeQ3D,
       "Q3D file successfully created (.q3d).", "Fail to create Q3D file."},
  };
  return ExportFlow(flows[static_cast<int>(target)]);
}

bool TWorkbench::ExportFlow(const TExportFlow& flow) {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Command, report_);
  const TExportDialogSetup setup{
      flow.Caption,
      {TFileDialogKind::Save, "", FormatTable::DialogFilter(TFormatKind::ObjectStream, flow.Format), false, true},
      flow.Palm};
  // The dialog works on a copy, so cancelling leaves the settings of the last export in place.
  TQVConvInfo shown = exportSettings_;
  // The model's own name, beside it, with the target's extension.
  const char* extension = FormatTable::Entry(TFormatKind::ObjectStream, flow.Format).Extension;
  // With the extension .q3d, "models/tower.obj" is offered as "models/tower.q3d"; with no model
  // loaded the field starts empty.
  shown.FileName = modelFile_.empty() ? std::string() : FileSystem::ChangeFileExt(modelFile_, extension);
  // The window has no database name field, so a Palm export names the
  // database after its file; the command line may give one.
  if (flow.Palm) shown.DBName.clear();
  if (!dialogs_.ExportOptions || !dialogs_.ExportOptions(setup, shown)) return false;

  // The exporter replaces the extension of the name as typed. Removing it
  // here as well would cut a dotted name twice: "tower.v2.pdb" would
  // become "tower.pdb" and overwrite another file.
  TQVConvInfo& settings = exportSettings_;
  // Stored before the name is checked, so the other choices are remembered even if the export is
  // refused for want of a name.
  settings = shown;
  settings.Naming = dialogs_.OutputNaming;
  // The name is tested without its extension, which alone does not name a file.
  if (FileSystem::ChangeFileExt(settings.FileName, "").empty()) {
    Show(TMessageKind::Warning, NoOutputFileName);
    return false;
  }

  // Works on the scene on view, so its counts in the tree change along with the exported file.
  if (settings.SizeOptimization) ::OptimizeVertices(*scene_, report_, optimizerEvents_);
  // The settings outlive the export: without this reset, a Q3D export after a Palm one would still
  // have MakePDB set and ask for both files.
  settings.MakePDB = settings.MakeBin = settings.MakeQ3D = false;
  settings.*flow.Target = true;
  // Sits between the exporter and the report to gather the errors that the failure box repeats.
  ErrorCollector errors(report_);
  const bool done = exporter_->ConvertScene(*scene_, settings, errors);
  return ShowOutcome(done, flow.Success, FailureText(flow.Failure, errors.Errors, exporter_->ErrorMessage));
}

bool TWorkbench::PackObjects(TPackTarget target) {
  // Indexed by the value of TPackTarget, so the rows must stay in the order of its enumerators.
  static const TPackFlow flows[] = {
      {true, "Pack 3D objects into Palm Database", "Save packed 3d objects as PDB", TFormat::PalmDatabase,
       "Palm database successfully created (StreamFileDB).", "Fail to create PDB."},
      {false, "Pack 3D objects to binary file", "Save packed 3d objects as binary", TFormat::StreamFile,
       "Binary file successfully created.", "Fail to create binary file."},
  };
  return PackFlow(flows[static_cast<int>(target)]);
}

bool TWorkbench::PackFlow(const TPackFlow& flow) {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Command, report_);
  const TPackDialogSetup setup{
      flow.Caption,
      {TFileDialogKind::Save, flow.SaveTitle, FormatTable::DialogFilter(TFormatKind::PackOutput, flow.Format), false,
       true},
      flow.Palm};
  // Unlike the export options, the pack fields are edited in place, so both pack commands share
  // them and they persist between calls.
  if (!dialogs_.PackFiles || !dialogs_.PackFiles(setup, packFields_)) return false;

  const TQVConvInfo settings = PackSettings(packFields_, flow.Palm, dialogs_.OutputNaming);
  // Without a name the binary pack would write a hidden ".bin" in the
  // working folder and call it a success.
  if (settings.FileName.empty()) {
    Show(TMessageKind::Warning, NoOutputFileName);
    return false;
  }

  // An empty list fails before the packer starts and clears its reason.
  exporter_->ErrorMessage.clear();
  ErrorCollector errors(report_);
  // Files are handed over in list order, which is why the pack dialog lets the user rearrange
  // them.
  const bool done = flow.Palm ? exporter_->PackToPDB(packList_.Files(), settings, errors)
                              : exporter_->PackToBin(packList_.Files(), settings, errors);
  return ShowOutcome(done, flow.Success, FailureText(flow.Failure, errors.Errors, exporter_->ErrorMessage));
}

// ---- Scene menu ----

void TWorkbench::ClearScene() {
  // Cleared ahead of the scene, because its nodes point at materials and bitmaps that the scene
  // holds.
  ClearTree();
  scene_->Clear();
  modelFile_.clear();
  palmPreview_.Forget();
  objParser_->ReleaseText();
  SetFileLabel("none");
  SetStatus("Ready");
  // Comes last, so the redraw sees the emptied scene.
  viewer_->Redraw();
}

void TWorkbench::SetPalmColours(bool on) {
  palmColours_ = on;
  // The lambda reads the export setting at each frame, so a changed ForceEvenDimensions shows at
  // the next redraw without setting the handler again. Resetting DrawFrame hands the drawing back
  // to the viewer.
  if (on)
    viewer_->DrawFrame = [this] { palmPreview_.Render(*renderer_, *scene_, exportSettings_.ForceEvenDimensions); };
  else
    viewer_->DrawFrame = nullptr;
  viewer_->Redraw();
}

// The :: is needed to reach the free function, as the method has the same name.
void TWorkbench::OptimizeVertices() { ::OptimizeVertices(*scene_, report_, optimizerEvents_); }

void TWorkbench::ShowElementList(char decimalSeparator) {
  if (dialogs_.ElementList) dialogs_.ElementList(ElementListLines(*scene_, decimalSeparator));
}

void TWorkbench::ViewTexture(const TTreeNode* selected) {
  // No selection is ignored, whereas a node without a bitmap brings up the error box.
  if (!selected) return;
  if (!selected->Bitmap)
    Show(TMessageKind::Error, "Unable to load texture");
  else if (dialogs_.TexturePreview)
    dialogs_.TexturePreview(*selected->Bitmap);
}
