#include "Session.h"

#include <iostream>

#include "import/WaveFrontParser.h"
#include "packed/OptimizedParser.h"
#include "platform/FileSystem.h"
#include "scene/Structure3D.h"
#include "shell/FormatTable.h"

namespace cli {
namespace {

// Message texts break their lines the Windows way (CR LF, sometimes LF CR);
// a terminal wants LF alone.
std::string TerminalText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    out += '\n';
    // The other half of a CR LF or LF CR pair.
    if (i + 1 < text.size() && text[i + 1] == (c == '\r' ? '\n' : '\r')) ++i;
  }
  return out;
}

// The window shows an unloaded texture in the tree; a terminal user needs a
// line saying so, with the reason the loader found. A loader without a
// reason did not load the picture: the reader that did has said so.
void ReportMissingTextures(const T3DScene& scene, const TTextureLoader& textures, Report& report) {
  for (int32_t i = 0; i < scene.MaterialCount; ++i) {
    const TMaterial& m = *scene.Materials[i];
    const std::pair<const char*, const TMmapK*> maps[] = {
        {"map_Ka", &m.MapKa}, {"map_Kd", &m.MapKd}, {"map_Ks", &m.MapKs}, {"map_Ns", &m.MapNs}, {"map_d", &m.MapD}};
    for (const auto& [keyword, map] : maps) {
      if (map->FileName.empty() || map->Loaded || textures.Reason(map->FileName).empty()) continue;
      report.Add("WARNING: Texture \"" + map->FileName + "\" (" + keyword + " of material \"" + m.Name +
                 "\") not loaded: " + textures.Reason(map->FileName) + ".");
    }
  }
}

}  // namespace

void Session::PrintedReport::Add(const std::string& line) {
  Lines.push_back(line);
  if (print_) std::cout << line << '\n';
}

// The command line reads and writes no configuration.
Session::Session(bool quiet) : quiet_(quiet), report_(!quiet), bench_(report_, Dialogs(), "") {}

TDialogs Session::Dialogs() {
  TDialogs dialogs;
  dialogs.MessageBox = [this](const TMessage& message) { return MessageBox(message); };
  dialogs.FileDialog = [this](const TFileDialog&) { return std::optional<TFileChoice>({{answers.nextFile}, 1}); };
  dialogs.ImportOptions = [this](TImportOptions& options) {
    options = ToImportOptions(answers.import);
    return true;
  };
  dialogs.ExportOptions = [this](const TExportDialogSetup&, TQVConvInfo& settings) {
    settings = answers.exportSettings;
    return true;
  };
  dialogs.PackFiles = [this](const TPackDialogSetup&, TPackFields& fields) {
    fields = answers.packFields;
    return true;
  };
  dialogs.JavaOptions = [this](std::string& renderClassName) {
    renderClassName = answers.javaClassName;
    return true;
  };
  return dialogs;
}

TModalResult Session::MessageBox(const TMessage& message) const {
  const bool problem = message.Kind == TMessageKind::Error || message.Kind == TMessageKind::Warning;
  if (problem)
    std::cerr << TerminalText(message.Text) << '\n';
  else if (!quiet_)
    std::cout << TerminalText(message.Text) << '\n';
  return message.Buttons == TMessageButtons::YesNo ? TModalResult::Yes : TModalResult::Ok;
}

bool Session::Load(const std::string& path) {
  if (FormatTable::ModelReader(path) == TFormat::PackedScene) {
    if (!bench_.LoadPacked(path)) return false;
  } else if (!bench_.OpenModel(path)) {
    return false;
  }
  ReportMissingTextures(Scene(), bench_.LoadedTextures(), report_);
  return true;
}

}  // namespace cli
