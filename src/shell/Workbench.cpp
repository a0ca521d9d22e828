#include "shell/Workbench.h"

#include "auxexport/CameraPathGen.h"
#include "auxexport/FileSplitter.h"
#include "auxexport/JavaExport.h"
#include "export/ZO3VStreamDB.h"
#include "import/WaveFrontParser.h"
#include "packed/OptimizedParser.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/MessagePump.h"
#include "process/VertexOptimizer.h"
#include "render/Renderer.h"
#include "render/Viewer.h"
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

}  // namespace

// What tells the three single-object exports apart.
struct TWorkbench::TExportFlow {
  const char* Caption;
  TFormat Format;
  bool Palm;
  bool TQVConvInfo::*Target;
  const char* Success;
  const char* Failure;
};

// What tells the two pack commands apart.
struct TWorkbench::TPackFlow {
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
}

TWorkbench::~TWorkbench() = default;

void TWorkbench::ConnectOptimizerEvents() {
  optimizerEvents_.OnOptimizationStart = [this](int32_t min, int32_t max) {
    SetStatus("Optimization...");
    SetProgress({min, max, min});
  };
  optimizerEvents_.OnOptimizationProgress = [this](int32_t position) {
    SetProgress({progress_.Min, progress_.Max, position});
  };
  optimizerEvents_.OnOptimizationEnd = [this] {
    SetProgress({progress_.Min, progress_.Max, progress_.Min});
    SetStatus("Ready");
    UpdateTreeScene();
  };
}

void TWorkbench::ConnectExporterEvents() {
  exporter_->OnRecordCount = [this](TQV3DStreamDB&, int32_t records) { SetProgress({0, records, 0}); };
  exporter_->OnProgressDB = [this](TQV3DStreamDB&) {
    SetProgress({progress_.Min, progress_.Max, progress_.Position + 1});
  };
  exporter_->OnEndingDB = [this](TQV3DStreamDB&) { SetProgress({progress_.Min, progress_.Max, 0}); };
}

void TWorkbench::FormShow() {
  if (config_.FirstLaunch && dialogs_.About) dialogs_.About();
  config_.FirstLaunch = false;
}

void TWorkbench::FormClose() {
  if (!scene_) return;  // already closed
  SaveConfigFile();
  ClearTree();
  objParser_.reset();
  viewer_.reset();
  renderer_.reset();
  scene_.reset();
  exporter_.reset();
  optimizedParser_.reset();
}

// ---- configuration ----

void TWorkbench::LoadConfigFile() {
  if (!configFile_.empty())
    if (const std::string notice = Config::LoadConfigFile(configFile_, config_, recentFiles_); !notice.empty())
      report_.Add(notice);
  viewer_->RealTimeDepthUpdate = config_.RealTimeDepthUpdate;
  viewer_->InvertCamMovement = config_.InvertCamMovement;
  viewer_->WiredWhileMoving = config_.WiredWhileMoving;
  viewer_->ZoomAutoAfterLoading = config_.ZoomAutoAfterLoading;
  renderer_->SetBackColor(config_.BackColor);
  renderer_->WireColor = config_.WireColor;
}

void TWorkbench::SaveConfigFile() {
  if (configFile_.empty()) return;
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
  if (Show(TMessageKind::Confirmation, "Do you really want to remove all recent files?", TMessageButtons::YesNo) ==
      TModalResult::Yes)
    ChangeRecentFiles([](TRecentFiles& list) { list.Clear(); });
}

// ---- what the window shows ----

TModalResult TWorkbench::Show(TMessageKind kind, const std::string& text, TMessageButtons buttons) {
  if (dialogs_.MessageBox) return dialogs_.MessageBox({kind, text, buttons});
  return buttons == TMessageButtons::YesNo ? TModalResult::No : TModalResult::Ok;
}

bool TWorkbench::ShowOutcome(bool done, const char* success, const char* failure) {
  if (done)
    Show(TMessageKind::Confirmation, success);
  else
    Show(TMessageKind::Error, failure);
  return done;
}

std::optional<std::string> TWorkbench::ChooseFile(const TFileDialog& dialog, int* filterIndex) {
  if (!dialogs_.FileDialog) return std::nullopt;
  std::optional<TFileChoice> choice = dialogs_.FileDialog(dialog);
  if (!choice || choice->FileNames.empty()) return std::nullopt;
  if (filterIndex) *filterIndex = choice->FilterIndex;
  return choice->FileNames.front();
}

void TWorkbench::SetStatus(const std::string& text) {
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

void TWorkbench::UpdateTreeScene() {
  ::UpdateTreeScene(*scene_, tree_);
  if (OnTreeChange) OnTreeChange();
}

void TWorkbench::ClearTree() {
  tree_.clear();
  if (OnTreeChange) OnTreeChange();
}

void TWorkbench::ChangeRecentFiles(const std::function<void(TRecentFiles&)>& change) {
  change(recentFiles_);
  if (OnRecentFilesChange) OnRecentFilesChange();
}

// ---- loading ----

const TTextureLoader& TWorkbench::LoadedTextures() const {
  return packedOnView_ ? optimizedParser_->Textures : objParser_->MaterialParser.Textures;
}

void TWorkbench::ChooseAndOpenModel() {
  if (std::optional<std::string> fileName = ChooseFile(OpenDialogOBJ)) OpenModel(*fileName);
}

bool TWorkbench::OpenRecentFile(std::string caption) { return OpenModel(std::move(caption)); }

bool TWorkbench::OpenModel(std::string fileName) {
  TImportOptions options{objParser_->ReverseV, objParser_->ReverseU, objParser_->VertexOrder};
  if (!dialogs_.ImportOptions || !dialogs_.ImportOptions(options)) return false;
  objParser_->ReverseV = options.ReverseV;
  objParser_->ReverseU = options.ReverseU;
  objParser_->VertexOrder = options.VertexOrder;

  ChangeRecentFiles([&](TRecentFiles& list) { list.ConfigAddRecentFile(fileName, true); });
  if (!FileSystem::FileExists(fileName)) {
    Show(TMessageKind::Error,
         "The file \"" + fileName + "\" doesn't exist.\n\rIts reference will be removed from the recent list.");
    ChangeRecentFiles([&](TRecentFiles& list) { list.ConfigRemoveRecentFile(fileName); });
    return false;
  }

  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Load, report_);
  BeginLoad(fileName);
  packedOnView_ = false;
  const bool loaded = objParser_->ParseFile(fileName, *scene_);
  if (loaded) {
    objParser_->ReleaseText();
    ShowLoadedScene(fileName);
    report_.Add("Parsing file complete.");
    for (const std::string& warning : objParser_->Warnings) report_.Add("WARNING: " + warning);
    if (scene_->HasTexCoordsBelowZero()) report_.Add("WARNING: Some Vt are < 0.");
    if (scene_->HasTexCoordsAboveOne()) report_.Add("WARNING: Some Vt are > 1.");
  } else {
    scene_->Clear();
    ClearTree();
    Show(TMessageKind::Error, "Parse Error: \r\n" + objParser_->ErrorMessage);
    SetFileLabel("none");
  }
  SetStatus("Ready");
  return loaded;
}

void TWorkbench::BeginLoad(const std::string& fileName) {
  SetStatus("Parsing file...");
  report_.Clear();
  report_.Add("Parsing file \"" + fileName + "\"...");
  viewer_->SetFreezeMode();
  MessagePump::ProcessMessages();
}

// The tree does not depend on the view, so it is rebuilt before the view
// reset rather than inside it.
void TWorkbench::ShowLoadedScene(const std::string& fileName) {
  UpdateTreeScene();
  viewer_->ViewLoadedScene();
  SetFileLabel(fileName);
}

void TWorkbench::ChooseAndLoadPacked() {
  if (std::optional<std::string> fileName = ChooseFile(OpenDialogP3D))
    LoadPacked(*fileName);
  else
    SetStatus("Ready");
}

bool TWorkbench::LoadPacked(const std::string& fileName) {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Load, report_);
  BeginLoad(fileName);
  packedOnView_ = true;
  const bool loaded = optimizedParser_->LoadFromFile(fileName, *scene_);
  if (loaded) {
    ShowLoadedScene(fileName);
    report_.Add("Parsing file complete.");
    for (const std::string& warning : objParser_->Warnings) report_.Add("WARNING: " + warning);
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
  if (scene_->VertexCount <= 0) {
    Show(TMessageKind::Warning, "Nothing to save.");
    return false;
  }
  std::optional<std::string> fileName = ChooseFile(SaveDialogP3D);
  if (!fileName) return false;
  ::OptimizeVertices(*scene_, report_, optimizerEvents_);
  const bool saved = optimizedParser_->SaveToFile(*fileName, *scene_);
  if (saved)
    Show(TMessageKind::Confirmation, "File successfully created.");
  else
    Show(TMessageKind::Error,
         WithReason("Unable to save/create P3D file: " + *fileName, optimizedParser_->FailureReason));
  return saved;
}

void TWorkbench::SaveCapture() {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Command, report_);
  int filterIndex = cfBitmap;
  std::optional<std::string> fileName = ChooseFile(SaveCaptureDialog, &filterIndex);
  std::string why;
  if (fileName && !viewer_->SaveCapture(*fileName, filterIndex, &why))
    Show(TMessageKind::Error, WithReason(SaveCaptureError, why));
}

bool TWorkbench::ExportJava() {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Command, report_);
  if (!dialogs_.JavaOptions || !dialogs_.JavaOptions(javaRenderClassName_)) return false;
  const std::string prefix = javaRenderClassName_.empty() ? "" : javaRenderClassName_ + ".";
  std::optional<std::string> fileName = ChooseFile(DlgSaveJava);
  if (!fileName) return false;
  int32_t result = -1;
  std::string message;
  try {
    result = ExportToJava(*scene_, *fileName, prefix, message);
  } catch (const Exception& e) {
    // Where the application's general error display would show it.
    Show(TMessageKind::Error, e.Message());
    return false;
  }
  if (!message.empty()) Show(TMessageKind::Error, message);
  if (result <= 0)
    Show(TMessageKind::Warning, "File not created, maybe scene is empty.");
  else
    Show(TMessageKind::Information, "File successfully created");
  return result > 0;
}

bool TWorkbench::SaveCameraPath(bool reversed) {
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Command, report_);
  std::optional<std::string> fileName = ChooseFile(SaveDialogPath);
  if (!fileName) return false;
  TCamPathGen generator;
  const bool saved = generator.SaveLineAsPath(*fileName, reversed, *scene_);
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
  const bool split = FileSplitter::SplitFile(*fileName, parts, &why);
  if (split)
    Show(TMessageKind::Confirmation, "File successfully cut in " + std::to_string(parts) + " parts.");
  else
    Show(TMessageKind::Error, WithReason("Unable to split the file.", why));
  return split;
}

// ---- exports ----

bool TWorkbench::ExportStream(TStreamTarget target) {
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
  TQVConvInfo shown = exportSettings_;
  shown.FileName.clear();
  // The window has no database name field, so a Palm export names the
  // database after its file; the command line may give one.
  if (flow.Palm) shown.DBName.clear();
  if (!dialogs_.ExportOptions || !dialogs_.ExportOptions(setup, shown)) return false;

  TQVConvInfo& settings = exportSettings_;
  if (flow.Palm) settings.DBName = shown.DBName;
  // The exporter replaces the extension of the name as typed. Removing it
  // here as well would cut a dotted name twice: "tower.v2.pdb" would
  // become "tower.pdb" and overwrite another file.
  settings.FileName = shown.FileName;
  settings.DBType = shown.DBType;
  settings.DBCreator = shown.DBCreator;
  settings.SetBundle = shown.SetBundle;
  settings.SetBackup = shown.SetBackup;
  settings.ForceEvenDimensions = shown.ForceEvenDimensions;
  settings.ExportPixelPerUnit = shown.ExportPixelPerUnit;
  settings.PixelPerUnit = shown.PixelPerUnit;
  settings.ObjectName = shown.ObjectName;
  settings.SizeOptimization = shown.SizeOptimization;
  if (FileSystem::ChangeFileExt(settings.FileName, "").empty()) {
    Show(TMessageKind::Warning, NoOutputFileName);
    return false;
  }

  if (settings.SizeOptimization) ::OptimizeVertices(*scene_, report_, optimizerEvents_);
  settings.MakePDB = settings.MakeBin = settings.MakeQ3D = false;
  settings.*flow.Target = true;
  return ShowOutcome(exporter_->ConvertScene(*scene_, settings, report_), flow.Success, flow.Failure);
}

bool TWorkbench::PackObjects(TPackTarget target) {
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
  if (!dialogs_.PackFiles || !dialogs_.PackFiles(setup, packFields_)) return false;

  TQVConvInfo settings{};
  settings.FileName = packFields_.FileName;
  if (flow.Palm) {
    settings.DBName = packFields_.DBName;
    settings.DBType = packFields_.Type;
    settings.DBCreator = packFields_.Creator;
    settings.SetBundle = packFields_.SetBundle;
    settings.SetBackup = packFields_.SetBackup;
  }
  // Without a name the binary pack would write a hidden ".bin" in the
  // working folder and call it a success.
  if (settings.FileName.empty()) {
    Show(TMessageKind::Warning, NoOutputFileName);
    return false;
  }

  const bool done = flow.Palm ? exporter_->PackToPDB(packList_.Files(), settings, report_)
                              : exporter_->PackToBin(packList_.Files(), settings, report_);
  return ShowOutcome(done, flow.Success, flow.Failure);
}

// ---- Scene menu ----

void TWorkbench::ClearScene() {
  ClearTree();
  scene_->Clear();
  objParser_->ReleaseText();
  SetFileLabel("none");
  SetStatus("Ready");
  viewer_->Redraw();
}

void TWorkbench::OptimizeVertices() { ::OptimizeVertices(*scene_, report_, optimizerEvents_); }

void TWorkbench::ShowElementList(char decimalSeparator) {
  if (dialogs_.ElementList) dialogs_.ElementList(ElementListLines(*scene_, decimalSeparator));
}

void TWorkbench::ViewTexture(const TTreeNode* selected) {
  if (!selected) return;
  if (!selected->Bitmap)
    Show(TMessageKind::Error, "Unable to load texture");
  else if (dialogs_.TexturePreview)
    dialogs_.TexturePreview(*selected->Bitmap);
}
