#pragma once
// Every file the program reads or writes, by extension: the command line
// dispatches and writes its help from this table, the window builds its file
// dialog filters and decides what a drop opens from it, so that neither front
// end spells an extension.
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// The flow a file serves. One extension may serve several flows, each with
// the words its own dialog shows.
enum class TFormatKind {
  ModelInput,    // a model a load reads into the scene
  PackedScene,   // the scene saved and loaded whole
  ObjectStream,  // the scene exported for the handheld
  PackOutput,    // single objects packed into one file
  JavaSource,
  Picture,  // the rendered scene
  CameraPath,
  SplitInput,  // any file, cut into parts
};

// The reader or writer that handles the file.
enum class TFormat {
  ObjText,
  AssimpModel,  // any model format the Assimp reader takes
  PackedScene,
  PalmDatabase,
  StreamFile,
  SingleObject,
  JavaSource,
  Bitmap,
  Jpeg,
  Png,
  CameraPath,
  AnyFile,
};

struct TFormatEntry {
  const char* Extension;  // lower case, dot included; ".*" stands for any file
  TFormatKind Kind;
  TFormat Format;
  // The choice a file dialog shows for it, exactly; empty when the window's
  // dialogs do not offer it.
  const char* Description;
  // Another spelling of the entry before it: accepted, not named in help.
  bool Alias = false;
};

// Some kinds together, written as a list: {TFormatKind::ObjectStream,
// TFormatKind::PackedScene}.
class TFormatKinds {
public:
  constexpr TFormatKinds(std::initializer_list<TFormatKind> kinds) {
    for (TFormatKind kind : kinds) bits_ |= 1u << static_cast<unsigned>(kind);
  }
  constexpr bool Has(TFormatKind kind) const { return (bits_ >> static_cast<unsigned>(kind)) & 1u; }

private:
  unsigned bits_ = 0;
};

// What a load opens: a model or a packed scene.
inline constexpr TFormatKinds OpenableKinds{TFormatKind::ModelInput, TFormatKind::PackedScene};

namespace FormatTable {

std::span<const TFormatEntry> Entries();

// The entry of one of the kinds for the file's extension, compared without
// case; null when the table has none (for OpenableKinds: a file that a drop
// on the window does not open).
const TFormatEntry* FindFile(const std::string& path, TFormatKinds kinds);
// The same for an extension as a user types it, with or without its dot
// ("pdb", ".PDB").
const TFormatEntry* FindExtension(const std::string& extension, TFormatKinds kinds);
// The first entry of a kind written by a format; every pair the front ends
// ask for is in the table.
const TFormatEntry& Entry(TFormatKind kind, TFormat format);

// How a load reads the file. A name the table does not know is read as OBJ
// text, as the open dialog's own names are, since a start or recent file may
// be named anyhow.
TFormat ModelReader(const std::string& path);

// "Description|*.ext|..." over the kind's entries that a dialog offers, in
// table order; the second form keeps only the entries of one format. The
// models' filter starts with one choice of every model extension, which is
// the choice a user opening "a model" looks for.
std::string DialogFilter(TFormatKind kind);
std::string DialogFilter(TFormatKind kind, TFormat format);

// The extensions help and messages name, in table order, aliases left out.
std::vector<std::string> NamedExtensions(TFormatKinds kinds);
// "a, b or c" with `last` between the last two items.
std::string Enumeration(const std::vector<std::string>& items, const std::string& last);
// Enumeration of NamedExtensions: ".pdb, .bin or .q3d".
std::string ExtensionList(TFormatKinds kinds, const std::string& last = " or ");

}  // namespace FormatTable
