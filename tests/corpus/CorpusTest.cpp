// The kept corpus: real models of many formats and exporters (Debian's
// assimp-testmodels and the repository's examples), each converted to .pdb
// by the command-line program as a user would, in batches, and checked
// against the outcome tests/corpus/models.txt records for it.
//
// VU3D_CORPUS_WRITE=FILE writes the manifest of what the run saw instead of
// comparing, so that a new Assimp shows its differences (scripts/corpus).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "export/StreamDecoder.h"
#include "import/IsolatedReader.h"
#include "platform/FileSystem.h"
#include "shell/FormatTable.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Quote;
using testsupport::TempDir;

const std::string ManifestPath = std::string(VU3D_SOURCE_DIR) + "/tests/corpus/models.txt";

// A manifest name starts with the root it lies under.
struct TRoot {
  std::string prefix;
  std::string folder;
};
const TRoot Roots[] = {{"assimp/", "/usr/share/assimp/models/"}, {"repo/", std::string(VU3D_SOURCE_DIR) + "/"}};

std::string PathOf(const std::string& name) {
  for (const TRoot& root : Roots)
    if (name.starts_with(root.prefix)) return root.folder + name.substr(root.prefix.size());
  return name;
}

// Why a file stays out of the share of real models: made to be broken (its
// name or folder says so) or holding no face at all (points, lines, cameras,
// lights, animations only). Every other file is a real model.
const char* const Classes[] = {"real", "broken", "faceless"};

struct TEntry {
  std::string name;
  std::string kind = "real";
  // "pdb N" (N textured materials in the output), "pdb N, M missing" (M
  // textures named but not loaded), or "refused: " and the message.
  std::string outcome;
};

struct TManifest {
  std::vector<std::string> folders;
  std::vector<TEntry> entries;
};

TManifest ReadManifest() {
  TManifest manifest;
  std::ifstream in(ManifestPath);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() == 2 && fields[0] == "folder") {
      manifest.folders.push_back(fields[1]);
    } else {
      EXPECT_EQ(fields.size(), 3u) << "manifest line: " << line;
      if (fields.size() == 3) manifest.entries.push_back({fields[0], fields[1], fields[2]});
    }
  }
  return manifest;
}

std::string FolderOf(const std::string& name) {
  const size_t second = name.find('/', name.find('/') + 1);
  return name.substr(0, second);
}

// Every file of the folder that a load reads as a model, as manifest names.
std::set<std::string> ModelFiles(const std::string& folder) {
  std::set<std::string> names;
  const std::string root = PathOf(folder + "/");
  std::error_code error;
  for (const auto& item : fs::recursive_directory_iterator(root, error)) {
    const std::string path = item.path().string();
    const TFormatEntry* format = FormatTable::FindFile(path, {TFormatKind::ModelInput});
    // Another spelling (.txt for OBJ text) names notes here, not models.
    if (item.is_regular_file() && format && !format->Alias)
      names.insert(folder + "/" + path.substr(root.size()));
  }
  return names;
}

// ---- one run of the command-line program over batches ----

struct TSeen {
  bool written = false;
  std::string message;  // the input's lines, path-free, joined with " / "
  int textures = 0;
  int missing = 0;
};

std::string OutputName(const std::string& name) {
  return FileSystem::ChangeFileExt(FileSystem::FileName(name), ".pdb");
}

// Inputs in batches whose outputs have distinct names, as one folder takes them.
std::vector<std::vector<const TEntry*>> Batches(const std::vector<const TEntry*>& entries) {
  std::vector<std::vector<const TEntry*>> batches;
  std::vector<std::set<std::string>> taken;
  for (const TEntry* entry : entries) {
    const std::string output = OutputName(entry->name);
    size_t b = 0;
    while (b < batches.size() && taken[b].count(output)) ++b;
    if (b == batches.size()) {
      batches.emplace_back();
      taken.emplace_back();
    }
    batches[b].push_back(entry);
    taken[b].insert(output);
  }
  return batches;
}

std::string WithoutRoots(std::string text) {
  for (const TRoot& root : Roots)
    for (size_t at = text.find(root.folder); at != std::string::npos; at = text.find(root.folder, at))
      text.replace(at, root.folder.size(), root.prefix);
  return text;
}

// Textured materials of a .pdb, as the decoder of our outputs lists them.
int TexturesIn(const std::string& pdb) {
  std::ostringstream structure;
  std::string error;
  EXPECT_TRUE(StreamDecoder::DecodeFile(pdb, ".pdb", structure, error)) << pdb << ": " << error;
  const std::string text = structure.str();
  int count = 0;
  for (size_t at = text.find(": texture,"); at != std::string::npos; at = text.find(": texture,", at + 1)) ++count;
  return count;
}

void RunBatch(const std::vector<const TEntry*>& batch, std::map<std::string, TSeen>& seen) {
  TempDir out;
  std::string args = "convert -q --out-dir " + Quote(out.Path().string()) + " -j 4";
  for (const TEntry* entry : batch) args.append(" ").append(Quote(PathOf(entry->name)));
  const testsupport::CommandResult result = testsupport::RunCli(args);
  ASSERT_TRUE(result.status == 0 || result.status == 1) << "status " << result.status << "\n" << result.err;
  std::set<std::string> expectedFiles;
  for (const TEntry* entry : batch) {
    TSeen& s = seen[entry->name];
    const std::string path = PathOf(entry->name), prefix = path + ": ";
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with(prefix)) continue;
      const std::string text = WithoutRoots(line.substr(prefix.size()));
      if (text.find(" not loaded") != std::string::npos) ++s.missing;
      s.message.append(s.message.empty() ? "" : " / ").append(text);
    }
    const std::string pdb = out.File(OutputName(entry->name));
    s.written = fs::exists(pdb);
    if (s.written) {
      s.textures = TexturesIn(pdb);
      expectedFiles.insert(pdb);
    }
  }
  // A refused input fails the command and leaves nothing behind, not even a
  // partial file.
  EXPECT_EQ(result.status, expectedFiles.size() == batch.size() ? 0 : 1);
  for (const auto& item : fs::directory_iterator(out.Path()))
    EXPECT_TRUE(expectedFiles.count(item.path().string())) << "left behind: " << item.path();
}

std::string Outcome(const TSeen& s) {
  if (!s.written) return "refused: " + s.message;
  std::string outcome = "pdb " + std::to_string(s.textures);
  if (s.missing > 0) outcome += ", " + std::to_string(s.missing) + " missing";
  return outcome;
}

// The class of a file the manifest does not know yet, for its first entry;
// a person confirms it in the diff.
std::string GuessedClass(const std::string& name, const TSeen& s) {
  if (s.written) return "real";
  const std::string lower = FileSystem::LowerCase(name);
  for (const char* word : {"invalid", "broken", "empty", "error", "bad", "malformed", "wrong", "missing"})
    if (lower.find(word) != std::string::npos) return "broken";
  if (s.message.find("no faces") != std::string::npos) return "faceless";
  return "real";
}

// Every file of the folders, with the class the manifest gives it; a file it
// does not know yet is real until the run says otherwise (GuessedClass).
std::vector<TEntry> AllFiles(const TManifest& manifest) {
  std::map<std::string, std::string> known;
  for (const TEntry& entry : manifest.entries) known[entry.name] = entry.kind;
  std::vector<TEntry> entries;
  for (const std::string& folder : manifest.folders)
    for (const std::string& name : ModelFiles(folder))
      entries.push_back({name, known.count(name) ? known[name] : "", ""});
  return entries;
}

void WriteManifest(const std::string& file, const TManifest& manifest, const std::vector<TEntry>& entries,
                   std::map<std::string, TSeen>& seen) {
  std::ofstream out(file);
  out << "# Every model file of the folders below, with what converting it to .pdb gives:\n"
         "# NAME<TAB>CLASS<TAB>OUTCOME. CLASS: real, broken (made to be broken: its name or folder\n"
         "# says so) or faceless (no face at all); only real models count in the share that reaches\n"
         "# .pdb. OUTCOME: \"pdb N\" (N textured materials), \"pdb N, M missing\" (M textures not\n"
         "# loaded) or \"refused: \" and the message. Written by scripts/corpus --write.\n";
  for (const std::string& folder : manifest.folders) {
    out << "\nfolder\t" << folder << '\n';
    for (const TEntry& entry : entries) {
      if (FolderOf(entry.name) != folder) continue;
      const TSeen& s = seen[entry.name];
      out << entry.name << '\t' << entry.kind << '\t' << Outcome(s) << '\n';
    }
  }
}

// Per folder: files, how many reach .pdb, how many of those with every
// texture, and the refusals by class.
void PrintSummary(const std::vector<TEntry>& entries, const std::map<std::string, TSeen>& seen) {
  std::map<std::string, std::map<std::string, int>> folders;
  for (const TEntry& entry : entries) {
    const auto s = seen.find(entry.name);
    if (s == seen.end()) continue;
    auto& counts = folders[FolderOf(entry.name)];
    ++counts["files"];
    if (s->second.written) ++counts["pdb"];
    if (s->second.written && s->second.missing == 0) ++counts["textures"];
    if (!s->second.written) ++counts[entry.kind];
  }
  for (const auto& folder : folders) {
    const auto count = [&folder](const char* key) {
      return folder.second.count(key) ? folder.second.at(key) : 0;
    };
    std::cout << folder.first << ": " << count("files") << " files, " << count("pdb") << " reach .pdb ("
              << count("textures") << " with all their textures); refused: " << count("real") << " real, "
              << count("broken") << " broken, " << count("faceless") << " faceless\n";
  }
}

// Under the sanitizers every step is several times slower, and the reader
// runs without its address-space limit, which files made to exhaust memory
// meet: there the first model of each folder that reaches .pdb stands for
// the folder.
std::vector<const TEntry*> ChosenEntries(const TManifest& manifest) {
  const bool sanitized = !IsolatedReader::LimitsAddressSpace();
  std::vector<const TEntry*> chosen;
  std::set<std::string> folders;
  for (const TEntry& entry : manifest.entries)
    if (!sanitized || (entry.outcome.starts_with("pdb") && folders.insert(FolderOf(entry.name)).second))
      chosen.push_back(&entry);
  return chosen;
}

TEST(Corpus, ManifestListsEveryModelOfItsFolders) {
  const TManifest manifest = ReadManifest();
  ASSERT_TRUE(fs::is_directory(Roots[0].folder)) << "install assimp-testmodels (scripts/bootstrap)";
  std::set<std::string> listed;
  for (const TEntry& entry : manifest.entries) {
    EXPECT_TRUE(listed.insert(entry.name).second) << entry.name << " listed twice";
    EXPECT_THAT(Classes, testing::Contains(entry.kind)) << entry.name;
  }
  std::set<std::string> found;
  for (const std::string& folder : manifest.folders) found.merge(ModelFiles(folder));
  EXPECT_EQ(listed, found) << "scripts/corpus --write lists the folders anew";
}

TEST(Corpus, NinetyFivePercentOfRealModelsReachPdb) {
  const TManifest manifest = ReadManifest();
  int real = 0, converted = 0;
  for (const TEntry& entry : manifest.entries) {
    if (entry.kind != "real") continue;
    ++real;
    if (entry.outcome.starts_with("pdb")) ++converted;
  }
  ASSERT_GT(real, 0);
  EXPECT_GE(converted * 100, real * 95) << converted << " of " << real << " real models reach .pdb";
}

void RunAll(const std::vector<const TEntry*>& entries, std::map<std::string, TSeen>& seen) {
  for (const auto& batch : Batches(entries)) RunBatch(batch, seen);
}

TEST(Corpus, EveryModelMeetsItsManifest) {
  const TManifest manifest = ReadManifest();
  ASSERT_TRUE(fs::is_directory(Roots[0].folder)) << "install assimp-testmodels (scripts/bootstrap)";
  std::map<std::string, TSeen> seen;
  if (const char* file = std::getenv("VU3D_CORPUS_WRITE")) {
    std::vector<TEntry> entries = AllFiles(manifest);
    std::vector<const TEntry*> all;
    for (const TEntry& entry : entries) all.push_back(&entry);
    RunAll(all, seen);
    for (TEntry& entry : entries)
      if (entry.kind.empty()) entry.kind = GuessedClass(entry.name, seen[entry.name]);
    PrintSummary(entries, seen);
    return WriteManifest(file, manifest, entries, seen);
  }
  ASSERT_FALSE(manifest.entries.empty()) << "no entries in " << ManifestPath;
  const std::vector<const TEntry*> chosen = ChosenEntries(manifest);
  RunAll(chosen, seen);
  PrintSummary(manifest.entries, seen);
  for (const TEntry* entry : chosen) {
    const TSeen& s = seen[entry->name];
    EXPECT_EQ(Outcome(s), entry->outcome) << entry->name;
    if (s.written) continue;
    // A refusal is one clear reason, never the reader's end.
    EXPECT_FALSE(s.message.empty()) << entry->name;
    EXPECT_THAT(s.message, testing::Not(testing::AnyOf(testing::HasSubstr("the reader stopped"),
                                                       testing::HasSubstr("took longer"))))
        << entry->name;
  }
}

}  // namespace
