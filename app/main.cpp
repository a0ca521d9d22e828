// Program entry of the desktop program: vu3d-gui [FILE]
#include <QApplication>
#include <QCommandLineParser>

#include "Forms.h"
#include "Glyphs.h"
#include "MainForm.h"
#include "UserPrompts.h"
#include "shell/Config.h"
#include "shell/FormatTable.h"

// Reads the command line, builds the main window and its forms, and runs the event loop until the
// program ends. The prompts are created first and so destroyed last, because the windows keep
// using them.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("vu3d-gui");
  QApplication::setApplicationDisplayName("VU++ 3D Object Converter");
  QApplication::setApplicationVersion(VU3D_VERSION);
  QApplication::setWindowIcon(Glyphs::AppIcon());

  QCommandLineParser options;
  options.setApplicationDescription("VU++ 3D Object Converter");
  options.addHelpOption();
  options.addVersionOption();
  const std::string openable = FormatTable::ExtensionList(OpenableKinds);
  options.addPositionalArgument("file", QString::fromStdString("An " + openable + " file to open at start."), "[FILE]");
  // Ends the program itself after help, version or a wrong option, before any window exists.
  options.process(app);

  UserPrompts prompts;
  TMainForm mainForm(prompts, Config::DefaultConfigFile());
  CreateForms(mainForm, prompts);
  // Must precede showing, which schedules the opening; further file names are ignored.
  if (!options.positionalArguments().isEmpty()) mainForm.SetStartFile(options.positionalArguments().front());
  mainForm.showMaximized();
  return app.exec();
}
