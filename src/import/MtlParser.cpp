#include "import/MtlParser.h"

#include <vector>

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "scene/Structure3D.h"

namespace {
const char* const DefinitionError = "Invalid Material Definition at line: ";

// Keywords that begin a statement of a library, read or skipped. A map
// statement that meets one has no file name: the keyword is left for the
// main loop rather than swallowed with the statement after it.
bool IsStatementKeyword(int32_t token) {
  using namespace MtlKeyword;
  return (token >= NEWMTL && token <= TF) || (token >= ILLUM && token <= BUMP) || token == REFL ||
         token == TR;
}
}  // namespace

TMtlParser::TMtlParser() : TTokenizer(MtlSyntax) {}

bool TMtlParser::ParseFile(const std::string& fileName, T3DScene& scene, bool tolerant) {
  const bool ok = Parse(fileName, scene, tolerant);
  if (FinishPictures) Textures.Finish();
  return ok;
}

bool TMtlParser::Parse(const std::string& fileName, T3DScene& scene, bool tolerant) {
  Failure = TFailure::Unreadable;
  Warnings.clear();
  try {
    LoadText(fileName);
    Scene = &scene;
    ErrorMessage.clear();
    Failure = TFailure::Statement;
    tolerant_ = tolerant;
    fileName_ = FileSystem::FileName(fileName);
    try {
      ReadText();
    } catch (const EMtlParserError&) {
      if (tolerant_) throw;
      tolerant_ = true;
      ReadText();
    }
    Failure = TFailure::None;
    WarnAboutText(found_, fileName_, "material statement", Warnings);
    return true;
  } catch (const ELoaderError& e) {
    // The newmtl that did not fit and the ones after its line.
    Failure = TFailure::Capacity;
    const int32_t count = Scene->MaterialCount + 1 + CountStatements(ReadPosition(), "NEWMTL");
    ErrorMessage = CapacityReached(e.what(), count, MaxMaterials);
  } catch (const std::exception& e) {
    ErrorMessage = e.what();
  } catch (...) {
    ErrorMessage = "Unknown error while reading the material library";
  }
  Warnings.clear();
  return false;
}

void TMtlParser::ReadText() {
  Rewind();
  // The maps of an earlier reading are filled before the scene drops them,
  // as if each had been filled where it was read.
  Textures.Finish();
  Scene->Clear();
  Textures.Clear();
  found_ = false;
  NextToken();
  while (TokenType != tkEndOfFile) ParseStatement();
}

void TMtlParser::ParseStatement() {
  TMaterial& m = *Scene->CurrentMaterial;
  if (TokenType >= MtlKeyword::NEWMTL && IsStatementKeyword(TokenType)) found_ = true;
  switch (TokenType) {
    case MtlKeyword::NEWMTL: return NewMaterial();
    case MtlKeyword::KA: return Colour(m.Ka);
    case MtlKeyword::KD: return Colour(m.Kd);
    case MtlKeyword::KS: return Colour(m.Ks);
    case MtlKeyword::TF: return Colour(m.Tf);
    case MtlKeyword::ILLUM: m.Illum = Truncate(SingleNumber()); return;
    case MtlKeyword::NS: m.Ns = SingleNumber(); return;
    case MtlKeyword::SHARPNESS: m.Sharpness = SingleNumber(); return;
    case MtlKeyword::NI: m.Ni = SingleNumber(); return;
    case MtlKeyword::D: return Dissolve(m);
    case MtlKeyword::TR: m.D = 1 - SingleNumber(); return;
    case MtlKeyword::MAP_KA: return TextureMap(m.MapKa);
    case MtlKeyword::MAP_KD: return TextureMap(m.MapKd);
    case MtlKeyword::MAP_KS: return TextureMap(m.MapKs);
    case MtlKeyword::MAP_NS: return TextureMap(m.MapNs);
    case MtlKeyword::MAP_D: return TextureMap(m.MapD);
    default: NextToken();
  }
}

// On the tolerant reading the name is the rest of the line; a line without
// one takes the next token as the exact reading does.
void TMtlParser::NewMaterial() {
  if (std::string name = tolerant_ ? LineName(TakeLine(false)) : std::string(); !name.empty()) {
    Scene->AddMaterial(name);
    NextToken();
    return;
  }
  const int32_t line = LineNumber();
  NextToken();
  if (TokenType != tkName) {
    if (!tolerant_) Fail("Invalid Material name at line: ", ReadPosition());
    // Blender writes a material without a name and selects it with a
    // "usemtl" without one.
    Warnings.push_back("The material at line " + std::to_string(line) + " of \"" + fileName_ +
                       "\" has no name: a \"usemtl\" without a name selects it.");
    Scene->AddMaterial("");
    return;
  }
  Scene->AddMaterial(std::string(TokenText()));
  NextToken();
}

void TMtlParser::Colour(TMColor& k) {
  const int32_t mark = ReadPosition();
  k.SpectralFile.clear();
  k.Factor = 1.0;
  NextToken();
  double v[3] = {0, 0, 0};
  if (TokenType == tkNumber) {
    k.Kind = ckRGB;
    const int count = ReadNumbers(v, 3);
    if (count == 2) Fail(DefinitionError, mark);
    if (count == 1) v[1] = v[2] = v[0];
    k.RGB = {v[0], v[1], v[2], 0};
    k.R = Truncate(255 * v[0]);
    k.Rf = v[0];
    k.G = Truncate(255 * v[1]);
    k.Gf = v[1];
    k.B = Truncate(255 * v[2]);
    k.Bf = v[2];
  } else if (TokenType == MtlKeyword::SPECTRAL) {
    k.Kind = ckSpectral;
    NextToken();
    if (TokenType != tkName) Fail(DefinitionError, mark);
    k.SpectralFile = TokenText();
    NextToken();
    if (TokenType == tkNumber) {
      k.Factor = TokenValue;
      NextToken();
    }
  } else if (TokenType == MtlKeyword::XYZ) {
    k.Kind = ckXYZ;
    const int count = NextNumbers(v, 3);
    if (count == 0 || count == 2) Fail(DefinitionError, mark);
    if (count == 1) v[1] = v[2] = v[0];
    k.XYZ = {v[0], v[1], v[2], 0};
  }
}

double TMtlParser::SingleNumber() {
  NextToken();
  return ExpectNumber(ReadPosition());
}

// "-halo" stays set even when the number after it is missing.
void TMtlParser::Dissolve(TMaterial& m) {
  NextToken();
  if (TokenType == MtlKeyword::HALO) {
    m.Halo = true;
    NextToken();
  }
  m.D = ExpectNumber(ReadPosition());
}

void TMtlParser::TextureMap(TMmapK& map) {
  const int32_t mark = ReadPosition();
  NextToken();
  for (;;) {
    if (TokenType == tkEndOfFile || IsStatementKeyword(TokenType)) return;
    if (TokenType == tkName && !UnknownOption() && !tolerant_) {
      map.FileName = TokenText();
      return LoadMap(map);
    }
    if (MapOption(map, mark)) continue;
    if (tolerant_ && TolerantFileName(map)) return LoadMap(map);
    SkipUnusable();
  }
}

// Any token but an option word or an option's argument word starts the name.
bool TMtlParser::TolerantFileName(TMmapK& map) {
  using namespace MtlKeyword;
  const bool argument = TokenType == ON || TokenType == OFF || (TokenType >= SPHERE && TokenType <= CUBE_RIGHT);
  if (TokenType >= HALO || UnknownOption() || argument) return false;
  const std::string_view line = TakeLine(true);
  map.FileName = LineName(line.substr(0, line.find('#')));
  return true;
}

bool TMtlParser::MapOption(TMmapK& map, int32_t mark) {
  switch (TokenType) {
    case MtlKeyword::BLENDU: SwitchOption(map.BlendU, mark); return true;
    case MtlKeyword::BLENDV: SwitchOption(map.BlendV, mark); return true;
    case MtlKeyword::CC: SwitchOption(map.ColorCorrection, mark); return true;
    case MtlKeyword::CLAMP: SwitchOption(map.Clamp, mark); return true;
    case MtlKeyword::MM:
      NextToken();
      map.Base = ExpectNumber(mark);
      map.Gain = ExpectNumber(mark);
      return true;
    case MtlKeyword::TEXTRES:
      NextToken();
      map.TextureResolution = Truncate(ExpectNumber(mark));
      return true;
    case MtlKeyword::BM:
      NextToken();
      map.BumpMultiplier = ExpectNumber(mark);
      map.HasBumpMultiplier = true;
      return true;
    case MtlKeyword::OPT_O: TripleOption(map.Offset, mark); return true;
    case MtlKeyword::OPT_S: TripleOption(map.Scale, mark); return true;
    case MtlKeyword::OPT_T: TripleOption(map.Turbulence, mark); return true;
    case MtlKeyword::IMFCHAN: {
      NextToken();
      const bool channel = (TokenType >= MtlKeyword::R && TokenType <= MtlKeyword::Z) ||
                           (TokenType == tkName && TokenText().size() == 1);
      if (!channel) Fail(DefinitionError, mark);
      map.ImfChan = TokenText().front();
      NextToken();
      return true;
    }
    default: return false;
  }
}

void TMtlParser::SwitchOption(bool& field, int32_t mark) {
  NextToken();
  if (TokenType == MtlKeyword::ON)
    field = true;
  else if (TokenType == MtlKeyword::OFF)
    field = false;
  else
    Fail(DefinitionError, mark);
  NextToken();
}

void TMtlParser::TripleOption(TUVW& field, int32_t mark) {
  NextToken();
  double v[3] = {0, 0, 0};
  if (ReadNumbers(v, 3) == 0) Fail(DefinitionError, mark);
  field = {v[0], v[1], v[2]};
}

// An option this parser does not take (-boost, -type, an option word the
// dictionary lacks), a misplaced word or a stray token: step over it, and
// over the numbers of an option, and keep looking for the file name.
void TMtlParser::SkipUnusable() {
  const bool option = TokenType >= MtlKeyword::HALO || UnknownOption();
  NextToken();
  if (option)
    while (TokenType == tkNumber) NextToken();
}

void TMtlParser::LoadMap(TMmapK& map) {
  std::vector<std::string> folders{FileDir};
  if (!ModelDir.empty() && ModelDir != FileDir) folders.push_back(ModelDir);
  Textures.StartMap(map, folders);
  NextToken();
}

// A name of the option form ("-" and letters, digits, "_") that is no
// keyword: it cannot name an image file, which needs its extension.
bool TMtlParser::UnknownOption() const { return TokenType == tkName && TokenText().front() == '-'; }

double TMtlParser::ExpectNumber(int32_t mark) {
  if (TokenType != tkNumber) Fail(DefinitionError, mark);
  const double value = TokenValue;
  NextToken();
  return value;
}

void TMtlParser::Fail(const char* message, int32_t mark) const {
  throw EMtlParserError(message + std::to_string(LineAt(mark)));
}
