/*
 * One constant table answers every question about file formats: which entry an extension means,
 * which filter a dialog shows and which extensions a help text names. Lookups and lists walk it
 * from the top, so row order decides both which match wins and how the results are ordered. An
 * extension has meaning only together with a kind, which is why callers pass the kinds they
 * accept.
 */
#include "shell/FormatTable.h"

#include <algorithm>
#include <stdexcept>

#include "platform/FileSystem.h"

namespace {

using K = TFormatKind;
using F = TFormat;

// Kinds are kept together, and their order is the order help texts name
// them in: a conversion writes .pdb, .bin, .q3d, then .p3d and .java. The
// descriptions are the dialogs' words as the user knows them, which is why
// one extension reads differently from one dialog to the next.
constexpr TFormatEntry Table[] = {
    {".obj", K::ModelInput, F::ObjText, "3D OBJ (WaveFront)"},
    {".txt", K::ModelInput, F::ObjText, "Text file", true},
    {".gltf", K::ModelInput, F::AssimpModel, "glTF 2.0 (GL Transmission Format)"},
    {".glb", K::ModelInput, F::AssimpModel, "glTF 2.0 binary"},
    {".fbx", K::ModelInput, F::AssimpModel, "Autodesk FBX"},
    {".dae", K::ModelInput, F::AssimpModel, "COLLADA"},
    {".3ds", K::ModelInput, F::AssimpModel, "3D Studio"},
    {".ase", K::ModelInput, F::AssimpModel, "3D Studio ASCII scene"},
    {".ply", K::ModelInput, F::AssimpModel, "Stanford polygon file (PLY)"},
    {".stl", K::ModelInput, F::AssimpModel, "Stereolithography (STL)"},
    {".off", K::ModelInput, F::AssimpModel, "Object File Format (OFF)"},
    {".x", K::ModelInput, F::AssimpModel, "DirectX model"},
    {".lwo", K::ModelInput, F::AssimpModel, "LightWave object"},
    {".lws", K::ModelInput, F::AssimpModel, "LightWave scene"},
    {".ac", K::ModelInput, F::AssimpModel, "AC3D"},
    {".ms3d", K::ModelInput, F::AssimpModel, "Milkshape 3D"},
    {".b3d", K::ModelInput, F::AssimpModel, "Blitz3D"},
    {".md2", K::ModelInput, F::AssimpModel, "Quake II model"},
    {".md3", K::ModelInput, F::AssimpModel, "Quake III model"},
    {".mdl", K::ModelInput, F::AssimpModel, "Quake model"},
    {".3mf", K::ModelInput, F::AssimpModel, "3D Manufacturing Format"},
    {".blend", K::ModelInput, F::AssimpModel, "Blender"},
    {".amf", K::ModelInput, F::AssimpModel, "Additive Manufacturing File"},
    {".nff", K::ModelInput, F::AssimpModel, "Neutral File Format"},
    {".smd", K::ModelInput, F::AssimpModel, "Valve SMD"},
    {".cob", K::ModelInput, F::AssimpModel, "Caligari trueSpace"},
    {".xgl", K::ModelInput, F::AssimpModel, "XGL"},
    {".irrmesh", K::ModelInput, F::AssimpModel, "Irrlicht mesh"},
    {".ogex", K::ModelInput, F::AssimpModel, "Open Game Engine Exchange"},
    {".pdb", K::ObjectStream, F::PalmDatabase, "Palm Database (*.pdb)"},
    {".bin", K::ObjectStream, F::StreamFile, "Binary file (*.bin)"},
    {".q3d", K::ObjectStream, F::SingleObject, "Binary file (*.q3d)"},
    {".p3d", K::PackedScene, F::PackedScene, "Packed 3D object file"},
    {".java", K::JavaSource, F::JavaSource, "Java file (*.java)"},
    {".pdb", K::PackOutput, F::PalmDatabase, "Palm database (*.pdb)"},
    {".bin", K::PackOutput, F::StreamFile, "Binary file (*.bin)"},
    // The window's capture writes BMP and JPEG, chosen by the filter index.
    {".bmp", K::Picture, F::Bitmap, "Windows Bitmap (*.bmp)"},
    {".jpg", K::Picture, F::Jpeg, "JPEG (*.jpg)"},
    {".jpeg", K::Picture, F::Jpeg, "", true},
    {".png", K::Picture, F::Png, ""},
    {".bin", K::CameraPath, F::CameraPath, "Binary file (*.bin)"},
    {".bin", K::SplitInput, F::AnyFile, "Binary file (*.bin)"},
    {".q3d", K::SplitInput, F::AnyFile, "Q3D file (*.q3d)"},
    {".*", K::SplitInput, F::AnyFile, "All files"},
};

// The extension must already be in lower case with its dot, since the comparison is exact. The
// kinds matter: ".bin" stands in the table under four of them. ".*" is no wildcard here, so an
// unlisted extension finds nothing even under SplitInput.
const TFormatEntry* FindLower(const std::string& extension, TFormatKinds kinds) {
  const auto found = std::find_if(std::begin(Table), std::end(Table), [&](const TFormatEntry& e) {
    return kinds.Has(e.Kind) && extension == e.Extension;
  });
  // The pointer refers to the static table, so it stays valid for the whole run and the caller
  // must not free it.
  return found == std::end(Table) ? nullptr : found;
}

// "All 3D models|*.obj;*.gltf;...", spellings of one format left out.
std::string AllModels() {
  std::string patterns;
  for (const TFormatEntry& e : Table)
    if (e.Kind == K::ModelInput && !e.Alias) patterns += (patterns.empty() ? "*" : ";*") + std::string(e.Extension);
  return "All 3D models|" + patterns;
}

// Builds "description|*.ext" pairs in table order. An empty description keeps an entry out of
// dialogs while lookups still find it: Picture gives "Windows Bitmap (*.bmp)|*.bmp|JPEG
// (*.jpg)|*.jpg", without .jpeg and .png. A dialog's filter index counts these pairs, so adding or
// moving a described row shifts the numbers.
template <typename Keep>
std::string Filter(TFormatKind kind, Keep keep) {
  std::string filter;
  for (const TFormatEntry& e : Table) {
    if (e.Kind != kind || !*e.Description || !keep(e)) continue;
    if (!filter.empty()) filter += '|';
    filter += std::string(e.Description) + "|*" + e.Extension;
  }
  return filter;
}

}  // namespace

namespace FormatTable {

std::span<const TFormatEntry> Entries() { return Table; }

const TFormatEntry* FindFile(const std::string& path, TFormatKinds kinds) {
  return FindLower(FileSystem::LowerExt(path), kinds);
}

// Takes the extension with or without its dot and in either case: "OBJ" becomes ".obj". An empty
// one becomes "." and finds nothing.
const TFormatEntry* FindExtension(const std::string& extension, TFormatKinds kinds) {
  return FindLower(FileSystem::LowerCase(extension.starts_with('.') ? extension : "." + extension), kinds);
}

// The first row of the pair wins, so Picture with Jpeg gives .jpg rather than .jpeg. Asking for a
// pair the table lacks is a programming error and throws, as there is no entry to refer to.
const TFormatEntry& Entry(TFormatKind kind, TFormat format) {
  for (const TFormatEntry& e : Table)
    if (e.Kind == kind && e.Format == format) return e;
  throw std::logic_error("no such format in the format table");
}

TFormat ModelReader(const std::string& path) {
  const TFormatEntry* entry = FindFile(path, OpenableKinds);
  // An unknown or absent extension falls back to the OBJ text reader, so "model.dat" is tried as
  // OBJ instead of being refused here.
  return entry ? entry->Format : TFormat::ObjText;
}

std::string DialogFilter(TFormatKind kind) {
  const std::string filter = Filter(kind, [](const TFormatEntry&) { return true; });
  // The combined choice comes first, making it number 1 and .obj number 2.
  return kind == K::ModelInput ? AllModels() + "|" + filter : filter;
}

// Narrows the dialog to one format: ObjectStream with StreamFile gives just "Binary file
// (*.bin)|*.bin". A pair without a described row gives an empty filter.
std::string DialogFilter(TFormatKind kind, TFormat format) {
  return Filter(kind, [format](const TFormatEntry& e) { return e.Format == format; });
}

std::vector<std::string> NamedExtensions(TFormatKinds kinds) {
  std::vector<std::string> named;
  for (const TFormatEntry& e : Table)
    if (kinds.Has(e.Kind) && !e.Alias) named.emplace_back(e.Extension);
  return named;
}

std::string Enumeration(const std::vector<std::string>& items, const std::string& last) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // The caller's word replaces the final comma and must bring its own spaces: .pdb, .bin and
    // .q3d with " or " give ".pdb, .bin or .q3d". A single item gets no separator.
    if (i > 0) text += i + 1 == items.size() ? last : ", ";
    text += items[i];
  }
  return text;
}

// For Picture and " or " this gives ".bmp, .jpg or .png".
std::string ExtensionList(TFormatKinds kinds, const std::string& last) {
  return Enumeration(NamedExtensions(kinds), last);
}

}  // namespace FormatTable
