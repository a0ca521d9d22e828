// The scene as a fragment of Java source: calls that, made on the 3D render
// class of an applet, rebuild the object there. The applet draws triangles
// only, so polygons are split into triangles first, and scenes with lines
// are not exported. The comments of the text are French. The file is
// ASCII: every other character is a \uXXXX escape, which javac reads
// whatever -encoding says.
#include "auxexport/JavaExport.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/NumberFormat.h"
#include "process/MeshToScene.h"
#include "process/Triangulate.h"
#include "scene/ObjectView.h"
#include "scene/Structure3D.h"

namespace {

const char* const NoSlots = "-1, -1, -1, ";

class TJavaSource {
public:
  TJavaSource(const TObjectView& object, const std::string& prefix) : object_(object), prefix_(prefix) {}

  std::vector<std::string> Build();

private:
  void Add(const std::string& line) { lines_.push_back(line); }
  void Call(const std::string& method, const std::string& args) { Add("  " + prefix_ + method + "(" + args + ");"); }
  void Textures();
  void Points(const char* method, std::span<const T3DVector> entries, bool withZ);
  std::string FaceArgs(const TObjectFace& face) const;
  int32_t TextureIndex(const TMaterial& material) const;

  const TObjectView& object_;
  const std::string& prefix_;
  std::vector<std::string> lines_;
  std::vector<std::string> textures_;
};

std::string Real(double value) { return NumberFormat::FormatGeneral(value, '.') + "f"; }

// Slots 0 to 2 of an index list, each followed by ", ". Slots past the
// element's VertexCount hold 0.
std::string Slots(const int32_t* slots) {
  std::string text;
  for (int i = 0; i < 3; ++i) text += std::to_string(slots[i]) + ", ";
  return text;
}

// The code points of the bytes 0x80 to 0x9F in Windows-1252; the five
// bytes it leaves undefined stand for the control characters of their value.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code points of a whole text in UTF-8, or nothing when it is not
// (overlong forms, surrogates and values past U+10FFFF are not).
std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                          : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = code << 6 | (next & 0x3F);
    }
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    out += code;
    i += length;
  }
  return out;
}

std::u32string DecodeWindows1252(std::string_view text) {
  std::u32string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char32_t{byte};
  }
  return out;
}

std::string UnicodeEscape(char32_t unit) {
  char text[16];
  std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(unit));
  return text;
}

// A code point past 127 as its escape; one past U+FFFF takes two, its
// UTF-16 surrogates, as a Java char holds 16 bits.
std::string Escaped(char32_t code) {
  if (code <= 0xFFFF) return UnicodeEscape(code);
  code -= 0x10000;
  return UnicodeEscape(0xD800 + (code >> 10)) + UnicodeEscape(0xDC00 + (code & 0x3FF));
}

// Any file name must give valid Java, so the characters that cannot stand
// as they are inside a string literal are escaped. A name is bytes: read
// as UTF-8 when it is valid UTF-8, else as Windows-1252, where such names
// were written.
std::string JavaString(const std::string& text) {
  std::string out = "\"";
  for (const char32_t c : DecodeUtf8(text).value_or(DecodeWindows1252(text))) {
    if (c == '\\' || c == '"')
      out += std::string("\\") + static_cast<char>(c);
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c > 127)
      out += Escaped(c);
    else
      out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string TextureName(const TMaterial& material) { return FileSystem::FileName(material.MapKd.FileName); }

std::vector<std::string> TJavaSource::Build() {
  Add("  /* Module JavaExport - VU++ 3D Object Converter - 2009      */");
  Add("  /* Logiciel pour Palm OS - ajout support JAVA le 24/07/2009 */");
  Add("");
  Add("  // redimensionnemt des tableaux");
  Add("  // param\\u00E8tres, dans l'ordre, nombre de V, Vn, Vt, Faces");
  Add("");
  Call("redimArray", std::to_string(object_.Vertices.size()) + "," + std::to_string(object_.Normals.size()) + "," +
                         std::to_string(object_.TexCoords.size()) + "," + std::to_string(object_.Faces.size()));
  Add("");
  Add("  // Liste des textures utilis\\u00E9es");
  Add("");
  Textures();
  Add("");
  Add("  // liste des sommets");
  Add("  // Dans l'ordre: X, Y, Z ");
  Add("");
  Points("addV", object_.Vertices, true);
  Add("");
  Add("  // liste des vecteurs normaux");
  Add("  // Dans l'ordre: X, Y, Z ");
  Add("");
  Points("addVN", object_.Normals, true);
  Add("");
  Add("  // liste des coord. texture");
  Add("  // Dans l'ordre: U, V");
  Add("");
  Points("addVT", object_.TexCoords, false);
  Add("");
  Add("  // liste des normales aux faces (autant que de faces)");
  Add("  // Dans l'ordre: X, Y, Z ");
  Add("");
  for (const TObjectFace& face : object_.Faces)
    Call("addFaceNormal", Real(face.Normal.x) + ", " + Real(face.Normal.y) + ", " + Real(face.Normal.z));
  Add("");
  Add("  // liste des faces triangulaires, dans l'ordre:");
  Add("  // Dans l'ordre: V1, V2, V3, Vn1, Vn2, Vn3,");
  Add("  //                Vt1, Vt2, Vt3, index texture");
  Add("  // Si pas de texture, alors l'index de texture est");
  Add("  // remplac\\u00E9 par la -(couleur 24 bit RGB) de la face");
  Add("");
  for (const TObjectFace& face : object_.Faces) Call("addFACE", FaceArgs(face));
  Add("");
  Add("  /* Fin description objet 3D                                 */");
  return std::move(lines_);
}

// An empty name first, then the file name of every loaded diffuse map, in
// material order; a file shared by two materials is listed twice.
void TJavaSource::Textures() {
  Call("setTextureToObject", JavaString(""));
  for (const auto& each : object_.Materials) {
    const TMaterial& material = *each;
    if (!material.MapKd.Loaded) continue;
    textures_.push_back(TextureName(material));
    Call("setTextureToObject", JavaString(textures_.back()));
  }
}

void TJavaSource::Points(const char* method, std::span<const T3DVector> entries, bool withZ) {
  for (const T3DVector& p : entries) Call(method, Real(p.x) + ", " + Real(p.y) + (withZ ? ", " + Real(p.z) : ""));
}

// A textured face ends with its texture index, an untextured one with its
// negated 24-bit colour.
std::string TJavaSource::FaceArgs(const TObjectFace& face) const {
  std::string args = Slots(face.Vertices);
  args += face.HasNormals ? Slots(face.Normals) : NoSlots;
  const TMaterial& material = *object_.Materials[face.Material];
  if (material.MapKd.Loaded || face.HasTexCoords)
    return args + Slots(face.TexCoords) + std::to_string(TextureIndex(material));
  const TMColor& kd = material.Kd;
  // 64 bits: channels read from a library may lie far outside 0..255.
  const int64_t color = int64_t{kd.R} * 65536 + int64_t{kd.G} * 256 + kd.B;
  return args + NoSlots + std::to_string(-color);
}

// The first listed texture of the same file name, in any letter case.
int32_t TJavaSource::TextureIndex(const TMaterial& material) const {
  const std::string name = TextureName(material);
  for (size_t i = 0; i < textures_.size(); ++i)
    if (strcasecmp(textures_[i].c_str(), name.c_str()) == 0) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

bool IsJavaIdentifier(const std::string& text) {
  // The reserved words and literals, which cannot name a class.
  static constexpr std::string_view Reserved[] = {
      "_", "abstract", "assert", "boolean", "break", "byte", "case", "catch", "char", "class", "const", "continue",
      "default", "do", "double", "else", "enum", "extends", "false", "final", "finally", "float", "for", "goto", "if",
      "implements", "import", "instanceof", "int", "interface", "long", "native", "new", "null", "package", "private",
      "protected", "public", "return", "short", "static", "strictfp", "super", "switch", "synchronized", "this",
      "throw", "throws", "transient", "true", "try", "void", "volatile", "while"};
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return !text.empty() && letter(text.front()) &&
         std::all_of(text.begin(), text.end(), [&](char c) { return letter(c) || digit(c); }) &&
         std::find(std::begin(Reserved), std::end(Reserved), text) == std::end(Reserved);
}

bool IsJavaExportable(const T3DScene& scene) {
  if (scene.ElementCount < 1) return false;
  for (int32_t e = 0; e < scene.ElementCount; ++e)
    if (scene.Elements[e]->Kind != ekFace) return false;
  return true;
}

bool ExportToJava(const T3DScene& scene, const std::string& fileName, const std::string& prefix, std::string& message,
                  std::string& note, TOutputName naming) {
  message.clear();
  note.clear();
  if (!IsJavaExportable(scene)) return false;
  try {
    std::optional<TMesh> triangles;
    if (!scene.AllFacesTriangular()) {
      triangles = SceneToMesh(scene);
      message = triangles->IndexError();
      if (!message.empty()) return false;
      note = TriangulateFaces(*triangles).ReportLine();
    }
    const TObjectView object = triangles ? ViewOf(*triangles) : ViewOf(scene);
    std::string text;
    for (const std::string& line : TJavaSource(object, prefix).Build()) text += line + "\r\n";
    const std::string path = OutputPath(fileName, ".java", naming);
    std::string why;
    if (FileSystem::WriteFileAtomic(path, text.data(), text.size(), &why)) return true;
    message = "Cannot create file \"" + path + "\". " + why;
  } catch (const std::exception& e) {
    message = e.what();
  }
  return false;
}
