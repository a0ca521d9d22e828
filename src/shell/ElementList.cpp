/*
 * Turns a scene into text lines, section by section: three coordinate arrays through one shared
 * formatter, then the faces. It only reads the scene, and the caller receives a list of its own.
 */
#include "shell/ElementList.h"

#include "platform/NumberFormat.h"
#include "scene/Structure3D.h"

namespace {

// The count must not exceed the array's size, as entries are read unchecked. The array may be
// longer: what removals left past the count is not listed.
void AddVectorList(std::vector<std::string>& lines, const char* prefix, const std::vector<T3DVector>& vectors,
                   int32_t count, char separator) {
  auto number = [separator](double value) { return NumberFormat::FormatGeneral(value, separator); };
  for (int32_t i = 0; i < count; ++i) {
    const T3DVector& v = vectors[i];
    lines.push_back(std::string(prefix) + "(" + std::to_string(i) + ")=" + number(v.x) + ", " + number(v.y) + ", " +
                    number(v.z));
  }
}

// Index gives 0 for a corner without an entry, so a triangle without texture coordinates reads "
// Vt(): 0, 0, 0", just like one that really names entry 0.
std::string IndexLine(const char* label, const TElement& face, TCornerList list) {
  std::string line = std::string("  ") + label + "(): ";
  for (int32_t i = 0; i < face.VertexCount; ++i) {
    if (i > 0) line += ", ";
    line += std::to_string(face.Index(list, i));
  }
  return line;
}

void AddFaceList(std::vector<std::string>& lines, const T3DScene& scene) {
  int faceNumber = 0;
  // Slots from ElementCount on may be empty or hold elements of an earlier fill, so the loop must
  // stop there.
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& face = *scene.Elements[e];
    // Polylines are skipped without using up a number: for face, line, face the output has FACE(0)
    // and FACE(1), though the second is element 2.
    if (face.Kind != ekFace) continue;
    lines.push_back("FACE(" + std::to_string(faceNumber++) + ") => " + std::to_string(face.VertexCount) +
                    " vertices.");
    lines.push_back(IndexLine("V", face, TCornerList::Vertex));
    lines.push_back(IndexLine("Vn", face, TCornerList::Normal));
    lines.push_back(IndexLine("Vt", face, TCornerList::TexCoord));
  }
}

}  // namespace

std::vector<std::string> ElementListLines(const T3DScene& scene, char decimalSeparator) {
  std::vector<std::string> lines{"Vertices list:", ""};
  AddVectorList(lines, "V", scene.Vertices, scene.VertexCount, decimalSeparator);
  lines.insert(lines.end(), {"", "Normal Vertices list:", ""});
  AddVectorList(lines, "VN", scene.Normals, scene.NormalCount, decimalSeparator);
  lines.insert(lines.end(), {"", "Texture Vertices list:", ""});
  AddVectorList(lines, "VT", scene.TexCoords, scene.TexCoordCount, decimalSeparator);
  lines.insert(lines.end(), {"", "Face list:", "(V list, Vn list, Vt list)", ""});
  AddFaceList(lines, scene);
  return lines;
}
