// The main window and its workbench: creation and closing, the dialogs the
// commands ask for, the menu, and what the window shows of the workbench.
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "DrawingZone.h"
#include "FormAbout.h"
#include "FormElementList.h"
#include "FormExportJava.h"
#include "FormInfos.h"
#include "FormOBJOptionsIn.h"
#include "FormPDBoptions.h"
#include "FormPackAsPDB.h"
#include "FormTextPrev.h"
#include "MainForm.h"
#include "MemoReport.h"
#include "UserPrompts.h"
#include "import/IsolatedReader.h"
#include "platform/FileSystem.h"
#include "platform/MessagePump.h"
#include "render/Viewer.h"
#include "shell/FormatTable.h"

// Ties the main window to one workbench: menu items, buttons, drops and the start file become
// workbench calls, and the workbench answers through dialog callbacks and hooks that redraw the
// widgets. Creation keeps an order: the report comes first because the workbench is built on it,
// then the workbench, because the connecting and showing steps read it. PumpDepth counts the event
// loops running inside a command and holds off closing, while the event filter holds off input
// during a cancellable load. FormClose detaches the drawing zone before it destroys the workbench.
void TMainForm::FormCreate(const std::string& configFile) {
  // Long commands let the window repaint; clicks and keys wait until the
  // command is done, so that no second command starts inside the first.
  // While a load may be cancelled, the input filter lets the Cancel
  // button alone have its clicks.
  MessagePump::SetHandler([this] {
    // A count and not a flag, because an event handled here may pump again: the depth then runs 1,
    // 2, 1, 0, and closeEvent sees zero only after the outermost pump has returned.
    ++PumpDepth;
    // The handler is set before the workbench exists and is still set for a moment after FormClose
    // has destroyed it, hence the null test.
    const bool busy = Workbench && Workbench->Progress().Busy;
    QCoreApplication::processEvents(busy ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    --PumpDepth;
  });
  ReportLines = std::make_unique<TMemoReport>(*MemoReport);
  Workbench = std::make_unique<TWorkbench>(*ReportLines, MakeDialogs(), configFile);
  Workbench->ReaderProgram = ReaderProgram();
  Viewer().DecimalSeparator = QLocale().decimalPoint().at(0).toLatin1();
  ConnectWorkbench();
  ConnectMenu();
  ConnectViewControls();
  ConnectDrawingZone();
  ShowSettingsMenu();
  ShowColorSamples();
  ShowRecentFiles();
  ShowViewControls();
}

// Needs a living workbench, so it may be called only between FormCreate and FormClose.
TViewer& TMainForm::Viewer() { return Workbench->Viewer(); }

// An installed pair shares one folder; the build tree keeps the
// command-line program in a folder of its own.
std::string TMainForm::ReaderProgram() {
  // Only the program beside the executable is looked for on disk; without it the path fixed at
  // build time is returned unchecked.
  const std::string beside = IsolatedReader::ProgramBesideExecutable();
  return FileSystem::FileExists(beside) ? beside : VU3D_BUILT_READER;
}

// Builds the callbacks through which the workbench asks the user without knowing any window. Each
// one looks up its form when it is called, not here, so the forms need not exist yet. The returned
// bool tells whether the user accepted.
TDialogs TMainForm::MakeDialogs() {
  TDialogs dialogs;
  dialogs.MessageBox = [this](const TMessage& message) { return Prompts.Message(this, message); };
  dialogs.FileDialog = [this](const TFileDialog& dialog) { return Prompts.FileDialog(this, dialog); };
  dialogs.ImportOptions = [this](TImportOptions& options) {
    // The preset answers one question and is cleared by the same step: the options stay as the
    // caller filled them and no dialog opens. A second question during the same load would open
    // the dialog.
    if (std::exchange(PresetImportOptions, false)) return true;
    Forms.FormOBJOptionsIn->Options = &options;
    return Prompts.Exec(*Forms.FormOBJOptionsIn);
  };
  dialogs.ExportOptions = [this](const TExportDialogSetup& setup, TQVConvInfo& settings) {
    TFrmPDBOptions& form = *Forms.FrmPDBOptions;
    form.Setup(setup);
    form.ShowSettings(settings);
    // Cancelling leaves the caller's settings untouched, unlike the pack dialog below.
    if (!Prompts.Exec(form)) return false;
    form.StoreSettings(settings);
    return true;
  };
  dialogs.PackFiles = [this](const TPackDialogSetup& setup, TPackFields& fields) {
    TFrmPackDB& form = *Forms.FrmPackDB;
    form.Setup(setup);
    form.ShowFields(fields);
    bool ok = Prompts.Exec(form);
    // The window keeps what was typed in it, also when cancelled.
    form.StoreFields(fields);
    return ok;
  };
  dialogs.JavaOptions = [this](std::string& renderClassName) {
    TdlgExportJava& form = *Forms.dlgExportJava;
    form.EditRenderClassName->setText(QString::fromStdString(renderClassName));
    bool ok = Prompts.Exec(form);
    // The typed name is written back before the result is known, so the caller receives it after a
    // cancel too.
    renderClassName = form.EditRenderClassName->text().toStdString();
    return ok;
  };
  dialogs.About = [this] { Prompts.Exec(*Forms.FormAbout); };
  dialogs.ElementList = [this](const std::vector<std::string>& lines) {
    Forms.FormElementList->ShowLines(lines);
    Prompts.Exec(*Forms.FormElementList);
  };
  dialogs.TexturePreview = [this](const TBitmap24& texture) {
    Forms.FormTextPrev->ShowTexture(texture);
    Prompts.Exec(*Forms.FormTextPrev);
  };
  return dialogs;
}

// The hooks carry no data: each one reads the current value from the workbench when it fires, so a
// late call still shows the latest state.
void TMainForm::ConnectWorkbench() {
  TWorkbench& bench = *Workbench;
  bench.OnStatusChange = [this] { LBLparsestate->setText(QString::fromStdString(Workbench->Status())); };
  bench.OnFileLabelChange = [this] { LBLFileName->setText(QString::fromStdString(Workbench->FileLabel())); };
  bench.OnProgressChange = [this] { ShowProgress(); };
  bench.OnTreeChange = [this] { ShowSceneTree(Workbench->Tree()); };
  bench.OnRecentFilesChange = [this] { ShowRecentFiles(); };
  bench.OnModelShown = [this] { ModelShown(); };
  connect(BTCancelLoad, &QPushButton::clicked, this, [this] { Workbench->CancelLoad(); });
}

// The view takes the keys, so that F frames the model whatever had them
// before (the tree would take a letter for a search).
void TMainForm::ModelShown() {
  DrawingZone->setFocus();
  // Only the two poor framings are reported; any other value adds no line.
  const TFraming framing = Viewer().Framing();
  if (framing == TFraming::Outside)
    ReportLines->Add("The model lies outside the view: Scene > Fit view (key F) frames it.");
  else if (framing == TFraming::Small)
    ReportLines->Add("The model covers less than 1 % of the view: Scene > Fit view (key F) frames it.");
}

// Runs a command and then copies the viewer's state into the widgets, since a command may change
// light, scale or mouse mode behind them. A new command that touches the viewer should go through
// here.
void TMainForm::Run(const std::function<void()>& command) {
  command();
  ShowViewControls();
}

void TMainForm::MN_OpenObjFileClick() { Run([this] { Workbench->ChooseAndOpenModel(); }); }
void TMainForm::MN_SaveCopyP3DFileClick() { Run([this] { Workbench->SavePacked(); }); }
void TMainForm::MN_LoadCopyP3DFileClick() { Run([this] { Workbench->ChooseAndLoadPacked(); }); }
void TMainForm::MN_SaveCaptureClick() { Run([this] { Workbench->SaveCapture(); }); }
void TMainForm::MN_SaveAsJavaClick() { Run([this] { Workbench->ExportJava(); }); }
void TMainForm::MN_RemoveAllRecentFilesClick() { Run([this] { Workbench->ClearRecentFiles(); }); }
void TMainForm::ConfigRecentFileClick(const std::string& fileName) {
  // The name is copied into the command, so it does not depend on the list entry or menu item it
  // came from if the recent files change while the file opens.
  Run([this, fileName] { Workbench->OpenRecentFile(fileName); });
}
void TMainForm::MN_FitViewClick() { Run([this] { Viewer().FitView(); }); }
void TMainForm::MN_PalmColoursClick(bool checked) { Run([this, checked] { Workbench->SetPalmColours(checked); }); }
void TMainForm::MN_ClearSceneClick() { Run([this] { Workbench->ClearScene(); }); }
void TMainForm::MN_OptimzeverticesClick() { Run([this] { Workbench->OptimizeVertices(); }); }
void TMainForm::MN_ShowelementlistClick() {
  // Called without Run, so the view controls are not refreshed afterwards. The list gets the first
  // character of the locale's decimal sign, for example a comma where 1.5 is written 1,5.
  Workbench->ShowElementList(QLocale().decimalPoint().at(0).toLatin1());
}
void TMainForm::MN_ExporttoPalmDBQVformatClick() {
  Run([this] { Workbench->ExportStream(TStreamTarget::PalmDatabase); });
}
void TMainForm::Exportloaded3Dobjecttobinaryfile1Click() {
  Run([this] { Workbench->ExportStream(TStreamTarget::Binary); });
}
void TMainForm::MN_SaveToBinaryQVformatClick() { Run([this] { Workbench->ExportStream(TStreamTarget::Q3D); }); }
void TMainForm::MN_PackBinary3DfileintoPalmDatabaseClick() {
  Run([this] { Workbench->PackObjects(TPackTarget::PalmDatabase); });
}
// Despite its name, this is the handler of the item that packs objects into a plain binary file;
// it differs from the handler above only in the target.
void TMainForm::MsgBoxDatabasenotcreatedqvMsgBoxErrorqvMsgBoxDoneOnly1Click() {
  Run([this] { Workbench->PackObjects(TPackTarget::Binary); });
}
void TMainForm::MN_SavelinebinarycamerapathClick() { Run([this] { Workbench->SaveCameraPath(false); }); }
void TMainForm::MN_SaveREVERSEDlinebinarycamerapathClick() { Run([this] { Workbench->SaveCameraPath(true); }); }
void TMainForm::Splitfileinpartsof64kbyteClick() { Run([this] { Workbench->SplitFile(); }); }

void TMainForm::ConnectMenu() {
  // For handlers without a parameter: Qt drops the checked state that triggered carries. An item
  // whose handler needs that state, such as MN_PalmColours, is connected directly.
  auto command = [this](QAction* item, void (TMainForm::*handler)()) {
    connect(item, &QAction::triggered, this, handler);
  };
  command(MN_OpenObjFile, &TMainForm::MN_OpenObjFileClick);
  command(MN_SaveCopyP3DFile, &TMainForm::MN_SaveCopyP3DFileClick);
  command(MN_LoadCopyP3DFile, &TMainForm::MN_LoadCopyP3DFileClick);
  command(MN_Copytoclipboard, &TMainForm::MN_CopytoclipboardClick);
  command(MN_SaveCapture, &TMainForm::MN_SaveCaptureClick);
  command(MN_SaveAsJava, &TMainForm::MN_SaveAsJavaClick);
  command(MN_RemoveAllRecentFiles, &TMainForm::MN_RemoveAllRecentFilesClick);
  // Quitting goes through close and so through closeEvent, which refuses it while a command is
  // pumping events.
  connect(MN_Quit, &QAction::triggered, this, &QWidget::close);

  // Binds a checkable item to one bool of the viewer through a member pointer. The viewer is
  // looked up at each click, and the value is written straight into it, with no refresh of the
  // other controls.
  auto setting = [this](QAction* item, bool TViewer::*value) {
    connect(item, &QAction::triggered, this, [this, value](bool checked) { Viewer().*value = checked; });
  };
  setting(MN_Realtimedepthupdatecamera, &TViewer::RealTimeDepthUpdate);
  setting(MN_Wiredrenderingwhencameramoves, &TViewer::WiredWhileMoving);
  setting(MN_Invertcameramovement, &TViewer::InvertCamMovement);
  setting(MN_Zoomautoafterloadingfile, &TViewer::ZoomAutoAfterLoading);
  command(MN_FitView, &TMainForm::MN_FitViewClick);
  connect(MN_PalmColours, &QAction::triggered, this, &TMainForm::MN_PalmColoursClick);
  command(MN_ClearScene, &TMainForm::MN_ClearSceneClick);
  command(MN_Optimzevertices, &TMainForm::MN_OptimzeverticesClick);
  command(MN_Showelementlist, &TMainForm::MN_ShowelementlistClick);

  command(MN_ExporttoPalmDBQVformat, &TMainForm::MN_ExporttoPalmDBQVformatClick);
  command(Exportloaded3Dobjecttobinaryfile1, &TMainForm::Exportloaded3Dobjecttobinaryfile1Click);
  command(MN_SaveToBinaryQVformat, &TMainForm::MN_SaveToBinaryQVformatClick);
  command(MN_PackBinary3DfileintoPalmDatabase, &TMainForm::MN_PackBinary3DfileintoPalmDatabaseClick);
  command(PackQ3D3Dfilestobinaryfilebinary, &TMainForm::MsgBoxDatabasenotcreatedqvMsgBoxErrorqvMsgBoxDoneOnly1Click);
  command(MN_Savelinebinarycamerapath, &TMainForm::MN_SavelinebinarycamerapathClick);
  command(MN_SaveREVERSEDlinebinarycamerapath, &TMainForm::MN_SaveREVERSEDlinebinarycamerapathClick);
  command(Splitfileinpartsof64kbyte, &TMainForm::Splitfileinpartsof64kbyteClick);

  connect(MN_Features, &QAction::triggered, this, [this] { Prompts.Exec(*Forms.FormInfos); });
  connect(MN_About, &QAction::triggered, this, [this] { Prompts.Exec(*Forms.FormAbout); });
}

// The opposite direction of the setting connections. setChecked emits toggled but not triggered,
// so filling the menu does not write back to the viewer.
void TMainForm::ShowSettingsMenu() {
  MN_Realtimedepthupdatecamera->setChecked(Viewer().RealTimeDepthUpdate);
  MN_Wiredrenderingwhencameramoves->setChecked(Viewer().WiredWhileMoving);
  MN_Invertcameramovement->setChecked(Viewer().InvertCamMovement);
  MN_Zoomautoafterloadingfile->setChecked(Viewer().ZoomAutoAfterLoading);
}

// Rebuilds the whole submenu from the workbench's list, at creation and after each change.
// Clearing the menu also deletes the actions it owns, and their connections go with them.
void TMainForm::ShowRecentFiles() {
  MN_RecentFiles->clear();
  for (const std::string& fileName : Workbench->RecentFiles().Entries()) {
    // "&" would mark a shortcut letter in a menu caption.
    QString caption = QString::fromStdString(fileName).replace("&", "&&");
    // The action captures the plain file name, not the caption: "R&D.obj" is shown through
    // "R&&D.obj" but opened as "R&D.obj".
    connect(MN_RecentFiles->addAction(caption), &QAction::triggered, this,
            [this, fileName] { ConfigRecentFileClick(fileName); });
  }
}

// The Cancel button, the bar and the event filter switch together on Busy, so input is blocked
// just as long as the button is visible.
void TMainForm::ShowProgress() {
  const TProgressState& progress = Workbench->Progress();
  BTCancelLoad->setVisible(progress.Busy);
  if (progress.Busy) {
    // An empty range is Qt's busy indicator.
    ProgressBar->setRange(0, 0);
    // This may run many times during one load. Qt keeps a filter object once per watched object,
    // so the single removal below undoes any number of these calls.
    qApp->installEventFilter(this);
    return;
  }
  qApp->removeEventFilter(this);
  // The maximum is kept at least one above the minimum: with Min 0 and Max 0 the range becomes 0
  // to 1, since 0 to 0 would start the busy indicator again.
  ProgressBar->setRange(progress.Min, std::max(progress.Max, progress.Min + 1));
  ProgressBar->setValue(progress.Position);
}

// Sees the events of the whole application while a load is busy; returning true swallows one. A
// click on a menu or the tree stops here, while one on BTCancelLoad passes twice, first at its
// window and then at the button.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Drop:
      // A window hands its input on to the widget, which the filter sees next.
      return watched != BTCancelLoad && !qobject_cast<QWindow*>(watched);
    default:
      // Everything else goes on, such as painting and timers, so the window stays alive during the
      // load.
      return QMainWindow::eventFilter(watched, event);
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window receives a show event each time it reappears, but the start sequence must run once.
  // The exchange sets the flag and tests its old value in one step.
  if (std::exchange(Shown, true)) return;
  // After the window has appeared, so that the About box opens over it.
  QTimer::singleShot(0, this, [this] {
    // The start file is opened after FormShow has returned, and with it any dialog that it runs.
    FormShow();
    OpenStartFile();
  });
}

void TMainForm::FormShow() { Workbench->FormShow(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  // A command is running and still needs what closing would release.
  if (PumpDepth > 0) {
    event->ignore();
    return;
  }
  FormClose();
  QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
  // A second call finds no workbench and does nothing.
  if (!Workbench) return;
  // Nothing may reach the scene once the workbench has released it.
  DrawingZone->SetFrame(nullptr);
  DrawingZone->OnResize = nullptr;
  DrawingZone->OnMouseDown = DrawingZone->OnMouseMove = DrawingZone->OnMouseUp = nullptr;
  // The workbench gets its closing call while it is still whole, then it is destroyed. The pump
  // handler goes last and must go, because it holds a pointer to this window.
  Workbench->FormClose();
  Workbench.reset();
  MessagePump::SetHandler(nullptr);
}

// Does nothing when no file was named. The start file loads with the options as they stand,
// without the import dialog; a dropped file asks for them.
void TMainForm::OpenStartFile() {
  if (!StartFile.isEmpty()) OpenFile(StartFile, false);
}

void TMainForm::OpenDroppedFile(const QString& fileName) { OpenFile(fileName, true); }

void TMainForm::OpenFile(const QString& fileName, bool askImportOptions) {
  // A packed scene asks no import options: the preset must not outlive it.
  PresetImportOptions = !askImportOptions;
  // The flag is up only during this call. Where a load asks for options, the ImportOptions
  // callback has already lowered it; the line after covers loads that never ask.
  Workbench->Open(fileName.toStdString());
  PresetImportOptions = false;
  ShowViewControls();
}

namespace {

// The one local file a drag carries, when a load opens its kind; or nothing.
QString DraggedFile(const QMimeData* data) {
  // A drag of two files, of a web address or of plain text gives an empty name, which both drag
  // handlers take as a refusal.
  if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return {};
  const QString file = data->urls().front().toLocalFile();
  if (!FormatTable::FindFile(file.toStdString(), OpenableKinds)) return {};
  return file;
}

}  // namespace

// Leaving the event unaccepted tells the source that this window does not take the drag, and no
// drop follows.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  // The name is taken out now and copied into the timer's call, because the event and its data are
  // gone by the time that runs.
  QString fileName = DraggedFile(event->mimeData());
  if (fileName.isEmpty()) return;
  event->acceptProposedAction();
  // The import may open dialogs: leave the drop handling first.
  QTimer::singleShot(0, this, [this, fileName] { OpenDroppedFile(fileName); });
}
