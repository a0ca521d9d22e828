// vu3d render: a model drawn by the viewer's renderer into a picture file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <numbers>
#include <optional>

#include "Session.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "platform/NumberFormat.h"
#include "render/Viewer.h"
#include "scene/Structure3D.h"
#include "shell/FormatTable.h"

namespace cli {
namespace {

// An empty optional means the option wasn't given, and SetView then leaves what the load has set.
// `size` stays text until RunRender parses it, and `depth` is a distance or, with `fit`, a factor.
struct RenderOptions {
  std::string file;
  std::string out;
  std::string size = "640x480";
  std::optional<double> yaw, pitch, depth;
  std::optional<double> lightYaw, lightPitch, lightDepth;
  std::optional<double> ambient, diffuse;
  std::optional<uint8_t> model, mode;
  std::optional<double> ppu;
  std::optional<TColor> background, wireColor;
  bool fit = false;
  bool palmColours = false;
  ImportOptions import;
};

// The nearest camera the viewer accepts, its focal distance.
constexpr double MinDepth = 15;

// Largest picture side (an 8K picture fits).
constexpr int MaxPictureSide = 8192;

// The fourth conversion is there to catch a tail: "640x480" fills three and passes, while
// "640x480p" fills four and "640" one, and both are refused. Zero, negative and over-limit sides
// fail the range test.
std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X')) return {};
  if (w < 1 || h < 1 || w > MaxPictureSide || h > MaxPictureSide) return {};
  return std::pair{w, h};
}

// Formats other than bitmap and JPEG fall through to PNG, so the caller must pass a picture
// format; RunRender takes it from a lookup limited to pictures.
bool WritePicture(const std::string& path, TFormat format, const TBitmap24& frame, std::string& error) {
  if (format == TFormat::Bitmap) return ImageFile::WriteBMP(path, frame, &error);
  if (format == TFormat::Jpeg) return ImageFile::WriteJPEG(path, frame, 90, &error);
  return ImageFile::WritePNG(path, frame, &error);
}

// The camera of the view options: the orbit a load has set, or with --fit
// the framed one, around the model's centre and at a depth relative to the
// fitted one.
void SetCameraView(TViewer& viewer, const RenderOptions& o) {
  // CamAngleChange takes both angles, so one that wasn't given is passed back at its present
  // value.
  if (o.yaw || o.pitch) viewer.CamAngleChange(o.yaw.value_or(viewer.CamYaw), o.pitch.value_or(viewer.CamPitch));
  if (o.fit) viewer.FitView();
  // FitView has to run first, since the factor multiplies the depth it leaves: fitted at 200,
  // --depth 0.5 gives 100. A product below the focal distance is raised to it; a plain --depth has
  // been held to MinDepth in RunRender already.
  if (o.depth)
    viewer.CamDepthChange(o.fit ? std::max(*o.depth * viewer.CamDepth, viewer.Renderer.FocalDistance) : *o.depth);
}

// The view the load has set, then each option given on top of it.
void SetView(TViewer& viewer, const RenderOptions& o) {
  // The renderer's settings come before the camera, so --fit runs with the pixels per unit of
  // --ppu in place. The redraw comes last, so that the frame RunRender writes shows every option.
  TRenderer& renderer = viewer.Renderer;
  if (o.ppu) renderer.SetPixelPerUnit(*o.ppu);
  if (o.background) renderer.SetBackColor(*o.background);
  if (o.wireColor) renderer.WireColor = *o.wireColor;
  if (o.ambient) renderer.SetAmbientLevel(*o.ambient);
  if (o.diffuse) renderer.SetDiffuseLevel(*o.diffuse);
  if (o.model) renderer.SetDiffuseModel(*o.model);
  if (o.mode) renderer.SetRenderMode(*o.mode);
  SetCameraView(viewer, o);
  if (o.lightDepth) viewer.LightDepthChange(*o.lightDepth);
  if (o.lightYaw || o.lightPitch)
    viewer.LightAngleChange(o.lightYaw.value_or(viewer.LightYaw), o.lightPitch.value_or(viewer.LightPitch));
  viewer.Redraw();
}

// Goes straight to standard error, not through the session, so --quiet doesn't silence it. Any
// other framing passes without a word.
void WarnOfFraming(TFraming framing) {
  if (framing == TFraming::Outside)
    std::cerr << "Warning: the model lies outside the picture; --fit frames it.\n";
  else if (framing == TFraming::Small)
    std::cerr << "Warning: the model covers less than 1 % of the picture; --fit frames it.\n";
}

// The size, depth and output name are checked before the model is opened, so a mistake in them
// costs no load. Status 2 means a bad option, 1 a failed load or write, and 0 a written picture,
// even one with a framing warning.
int RunRender(const RenderOptions& options) {
  // The option itself takes depths from 1e-6 up, because with --fit the number is a factor. Which
  // of the two it is can be told only once the whole command line is parsed.
  if (options.depth && !options.fit && *options.depth < MinDepth) {
    std::cerr << "--depth must be at least " << MinDepth << " without --fit\n";
    return 2;
  }
  const auto size = ParseSize(options.size);
  if (!size) {
    std::cerr << "--size must be WIDTHxHEIGHT, each from 1 to " << MaxPictureSide << ", not \"" << options.size
              << "\"\n";
    return 2;
  }
  const TFormatEntry* picture = FormatTable::FindFile(options.out, {TFormatKind::Picture});
  if (!picture) {
    std::cerr << "The picture must be a " << FormatTable::ExtensionList({TFormatKind::Picture})
              << " file: " << options.out << '\n';
    return 2;
  }
  Session& session = Session::ForTheCommand();
  session.answers.import = options.import;
  // The viewport must have the picture's size before the callback below frames and draws the model
  // in it.
  session.Bench().Renderer().SetViewport(size->first, size->second);
  // The load's view, the colours and every option make one picture.
  const bool loaded = session.Bench().OpenWithView(options.file, [&] {
    // Comes before SetView, whose closing Redraw draws the frame that is written.
    if (options.palmColours) session.Bench().SetPalmColours(true);
    SetView(session.Bench().Viewer(), options);
  });
  if (!loaded) return 1;
  std::string why;
  if (!WritePicture(options.out, picture->Format, session.Bench().Renderer().FrameBuffer, why)) {
    std::cerr << WithReason("Unable to write the picture " + options.out, why) << '\n';
    return 1;
  }
  WarnOfFraming(session.Bench().Viewer().Framing());
  if (!Quiet())
    std::cout << "Rendered " << size->first << " x " << size->second << " to " << options.out << '\n'
              << FileSystem::WrittenLine(options.out) << '\n';
  return 0;
}

// Colours are written as on the web, RRGGBB; the scene keeps red in the low
// byte.
std::string ParseColor(const std::string& text, std::optional<TColor>& color) {
  // An empty result means success; otherwise the result is the message and `color` is left as it
  // was.
  unsigned value = 0;
  char rest = 0;
  // %6x alone would take a sign or a 0x prefix, as in 0x12ab, within the six characters; the
  // search for anything but hexadecimal digits refuses those.
  if (text.size() != 6 || std::sscanf(text.c_str(), "%6x%c", &value, &rest) != 1 ||
      text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return "a colour is six hexadecimal digits RRGGBB, not \"" + text + "\"";
  // FF8000 gives red 0xFF, green 0x80 and blue 0, each shifted down to the low byte and masked.
  color = MakeColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return {};
}

// The callback keeps a reference to `color`, which must outlive the parsing; here it is a field of
// the shared RenderOptions. ParseColor's message becomes a CLI11 validation error.
void AddColorOption(CLI::App& command, const char* name, std::optional<TColor>& color, const char* help) {
  command.add_option_function<std::string>(
      name,
      [&color](const std::string& text) {
        const std::string problem = ParseColor(text, color);
        if (!problem.empty()) throw CLI::ValidationError(problem);
      },
      help);
}

// A number option within [low, high]; NaN and infinities are refused too.
void AddNumber(CLI::App& command, const char* name, std::optional<double>& value, const char* help, double low,
               double high) {
  // A validator returns an empty string to accept. NaN compares false with any bound, so a test
  // for below low or above high would let it pass without this check.
  const CLI::Validator finite(
      [](std::string& text) -> std::string {
        const auto number = NumberFormat::ParseDouble(text);
        return number && std::isfinite(*number) ? std::string() : "\"" + text + "\" is not a finite number";
      },
      "NUMBER");
  command.add_option(name, value, help)->check(finite)->check(CLI::Range(low, high));
}

void AddAngleOptions(CLI::App& command, RenderOptions& o) {
  // Yaw may wind up to 1000 turns either way, about 6283 radians, while pitch stops a quarter turn
  // from level, at about 1.571.
  constexpr double turn = 2 * std::numbers::pi, quarter = std::numbers::pi / 2, far = 1e12;
  AddNumber(command, "--yaw", o.yaw, "Camera yaw around the object, radians (default 0)", -1000 * turn, 1000 * turn);
  AddNumber(command, "--pitch", o.pitch, "Camera pitch, radians within ±π/2 (default 0)", -quarter, quarter);
  AddNumber(command, "--depth", o.depth,
            "Camera distance from the origin, at least 15 (default: in front of the object); with --fit, a factor "
            "of the fitted distance",
            1e-6, far);
  AddNumber(command, "--light-yaw", o.lightYaw, "Light yaw, radians (default 0)", -1000 * turn, 1000 * turn);
  AddNumber(command, "--light-pitch", o.lightPitch, "Light pitch, radians within ±π/2 (default 0)", -quarter, quarter);
  AddNumber(command, "--light-depth", o.lightDepth, "Light distance from the origin (default 300)", 1e-6, far);
}

void AddLookOptions(CLI::App& command, RenderOptions& o) {
  AddNumber(command, "--ambient", o.ambient, "Ambient light level, 0 to 1 (default 0.2)", 0, 1);
  AddNumber(command, "--diffuse", o.diffuse, "Diffuse light level, 0 to 1 (default 1)", 0, 1);
  // The name check runs before the callback, so a name other than flat can only be interpolated
  // there; a third model needs both places changed. --mode below works the same way.
  command
      .add_option_function<std::string>(
          "--model", [&o](const std::string& name) { o.model = name == "flat" ? dmFlat : dmInterpolated; },
          "Diffuse light model: flat (default) or interpolated")
      ->check(CLI::IsMember({"flat", "interpolated"}));
  command
      .add_option_function<std::string>(
          "--mode", [&o](const std::string& name) { o.mode = name == "solid" ? rmSolid : rmWired; },
          "Drawing: solid (default) or wired outlines")
      ->check(CLI::IsMember({"solid", "wired"}));
  AddNumber(command, "--ppu", o.ppu, "Pixels per unit of the projection (default 40)", 1, 1e6);
  AddColorOption(command, "--background", o.background, "Background colour RRGGBB (default 808080)");
  AddColorOption(command, "--wire-color", o.wireColor, "Outline colour RRGGBB of wired mode (default FFFFFF)");
}

Action Setup(CLI::App& app) {
  auto options = std::make_shared<RenderOptions>();
  const std::string pictures = FormatTable::ExtensionList({TFormatKind::Picture});
  CLI::App* command = app.add_subcommand("render", "Load a model and render it to a " + pictures + " picture");
  AddModelFile(*command, options->file);
  command->add_option("-o,--output", options->out, "Picture to write: " + pictures)->required();
  // Taken as plain text here; RunRender parses it and refuses a bad size with status 2.
  command->add_option("--size", options->size, "Picture size WIDTHxHEIGHT (default 640x480)");
  AddAngleOptions(*command, *options);
  AddLookOptions(*command, *options);
  command->add_flag("--fit", options->fit,
                    "Frame the model: orbit its centre at the distance where it fills 80 % of the smaller side");
  command->add_flag("--palm-colours", options->palmColours,
                    "Show the picture as the handheld does: 16-bit colours, textures as exported (a 160x160 "
                    "picture shows the low-density ones)");
  AddImportOptions(*command, options->import);
  return [options] { return RunRender(*options); };
}

const Registrar registrar(30, "render", Setup);

}  // namespace
}  // namespace cli
