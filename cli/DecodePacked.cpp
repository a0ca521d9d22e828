// `inspect` of a .p3d: the scene the reader loads from it.
#include <fstream>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "packed/OptimizedParser.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/NumberFormat.h"
#include "scene/Structure3D.h"

namespace cli {
namespace {

std::string Real(double value) { return NumberFormat::FormatGeneral(value, '.'); }

std::string IndexList(const TElement& element, TCornerList list) {
  std::string text;
  for (int32_t i = 0; i < element.VertexCount; ++i) text += (i ? " " : "") + std::to_string(element.Index(list, i));
  return "[" + text + "]";
}

void PrintMaterials(const T3DScene& scene, std::ostream& out) {
  out << "Materials: " << scene.MaterialCount - 1 << '\n';
  for (int32_t m = 1; m < scene.MaterialCount; ++m) {
    const TMaterial& material = *scene.Materials[m];
    const TMmapK& map = material.MapKd;
    out << "  " << material.Name << ": Kd " << Real(material.Kd.Rf) << ' ' << Real(material.Kd.Gf) << ' '
        << Real(material.Kd.Bf);
    if (map.Loaded)
      out << ", texture \"" << map.FileName << "\" loaded, " << map.Width << " x " << map.Height << '\n';
    else if (!map.FileName.empty())
      out << ", texture \"" << map.FileName << "\" not loaded\n";
    else
      out << ", no texture\n";
  }
}

// The file keeps faces and lines apart, so each kind is listed on its own.
void PrintElements(const T3DScene& scene, uint8_t kind, std::ostream& out) {
  int32_t count = 0;
  for (int32_t e = 0; e < scene.ElementCount; ++e) count += scene.Elements[e]->Kind == kind;
  out << (kind == ekFace ? "Faces: " : "Lines: ") << count << '\n';
  for (int32_t e = 0, k = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    if (element.Kind != kind) continue;
    out << "  " << k++ << ": vertices " << IndexList(element, TCornerList::Vertex);
    if (kind == ekFace) {
      out << ", normals " << (element.HasNormals ? IndexList(element, TCornerList::Normal) : "none");
      out << ", texcoords "
          << (element.HasTexCoords ? IndexList(element, TCornerList::TexCoord) : "none");
    }
    out << ", material " << element.MaterialIndex - 1 << '\n';
  }
}

}  // namespace

// The reader itself decides what is well formed: the structure printed is
// that of the scene it loaded. Like the reader, it opens the name with the
// extension ".p3d".
bool DecodePackedFile(const std::string& path, std::ostream& out, std::string& error) {
  const std::string file = FileSystem::ChangeFileExt(path, ".p3d");
  // A file that is no regular file is refused before the reader takes it.
  FileSystem::TInputFile input;
  std::string why;
  if (!input.Open(file, &why)) {
    error = WithReason("Cannot read " + file, why);
    return false;
  }
  auto scene = std::make_unique<T3DScene>();
  TOptimizedParser parser;
  if (!parser.LoadFromFile(file, *scene)) {
    error = "Not a valid .p3d file: " + parser.FailureReason;
    return false;
  }
  // Only the header is needed again; the reader has already checked the size.
  ByteStream header;
  header.Bytes().resize(8);
  if (!input.Read(header.Bytes().data(), 8, &why)) {
    error = WithReason("Cannot read " + file, why);
    return false;
  }
  const std::string magic = header.ReadString(4);
  const auto version = static_cast<int32_t>(header.ReadLE32());
  out << "File: " << file << " (" << input.Size() << " bytes)\n"
      << "Magic: " << magic << ", version " << version << '\n';
  PrintMaterials(*scene, out);
  out << "Vertices: " << scene->VertexCount << '\n'
      << "Normals: " << scene->NormalCount << '\n'
      << "Texture coordinates: " << scene->TexCoordCount << '\n';
  PrintElements(*scene, ekFace, out);
  PrintElements(*scene, ekLine, out);
  return true;
}

}  // namespace cli
