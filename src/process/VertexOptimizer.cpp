// The vertex optimizer: drops the texture coordinates and normals that only
// lines or untextured faces use and merges equal ones that faces use.
//
// Taken literally, every use test scans all faces and every removal
// renumbers all of them, which at full capacity runs for hours. Here each
// pass instead marks once which entries face slots hold, tracks the
// removals and merges in an entry table, and renumbers the faces once when
// the pass ends, leaving the same arrays, counts and face slots. The scene is
// therefore exact between passes, where the window may repaint.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "process/VertexOptimizer.h"

#include "platform/MessagePump.h"
#include "platform/Report.h"
#include "scene/Structure3D.h"

namespace {

// One coordinate array with the element slots that address it.
struct TChannel {
  std::vector<T3DVector> T3DScene::*Entries;
  int32_t T3DScene::*Count;
  TCornerList Slots;
  bool TElement::*Flag;
};

constexpr TChannel TexCoordChannel{&T3DScene::TexCoords, &T3DScene::TexCoordCount, TCornerList::TexCoord,
                                   &TElement::HasTexCoords};
constexpr TChannel NormalChannel{&T3DScene::Normals, &T3DScene::NormalCount, TCornerList::Normal,
                                 &TElement::HasNormals};

void FireStart(const TOptimizerEvents& events, int32_t min, int32_t max) {
  if (events.OnOptimizationStart) events.OnOptimizationStart(min, max);
}

void FireProgress(const TOptimizerEvents& events, int32_t position) {
  if (events.OnOptimizationProgress) events.OnOptimizationProgress(position);
}

bool IsTextured(const T3DScene& scene, const TElement& element) {
  return scene.Materials[element.MaterialIndex]->MapKd.Loaded;
}

std::span<int32_t> SlotsOf(TElement& element, const TChannel& channel) { return element.Indexes(channel.Slots); }

template <typename Visit>
void ForEachFace(T3DScene& scene, Visit visit) {
  for (int32_t e = 0; e < scene.ElementCount; ++e)
    if (scene.Elements[e]->Kind == ekFace) visit(*scene.Elements[e]);
}

// Which face slots a use test looks at.
enum class TUsers { AnyFace, TexturedFace };

// Fenwick tree over the entries of a pass, 1 for each entry still there, so
// that the entry now at a given place is found in logarithmic time.
class TSurvivorIndex {
public:
  explicit TSurvivorIndex(int32_t size) : tree_(size + 1, 0) {
    for (int32_t i = 1; i <= size; ++i) {
      ++tree_[i];
      int32_t parent = i + (i & -i);
      if (parent <= size) tree_[parent] += tree_[i];
    }
  }

  void Drop(int32_t entry) {
    for (size_t i = entry + 1; i < tree_.size(); i += i & -i) --tree_[i];
  }

  // The entry with `place` surviving entries before it; it must exist.
  int32_t EntryAt(int32_t place) const {
    int32_t entry = 0;
    int32_t before = place;
    for (size_t step = std::bit_floor(tree_.size() - 1); step > 0; step >>= 1) {
      size_t next = entry + step;
      if (next < tree_.size() && tree_[next] <= before) {
        entry = static_cast<int32_t>(next);
        before -= tree_[next];
      }
    }
    return entry;
  }

private:
  std::vector<int32_t> tree_;
};

// The entries of one array during one pass, identified by their place when
// the pass began. A face slot keeps its number through a removal, so it then
// designates the entry that moves into that place: the next surviving one.
// Each entry therefore links to the entry its slots now designate (itself
// while it survives, `End` for a slot left just past the array), and the
// links are followed with path halving.
class TEntryTable {
public:
  TEntryTable(T3DScene& scene, const TChannel& channel, TUsers users)
      : scene_(scene), channel_(channel), size_(scene.*channel.Count), count_(size_), last_(size_ - 1),
        used_(size_, 0), links_(size_ + 1), survivors_(size_) {
    for (int32_t entry = 0; entry <= size_; ++entry) links_[entry] = entry;
    ForEachFace(scene, [&](TElement& face) {
      if (users == TUsers::TexturedFace && !IsTextured(scene, face)) return;
      for (int32_t slot : SlotsOf(face, channel))
        if (slot >= 0 && slot < size_) used_[slot] = 1;
    });
  }

  int32_t Size() const { return size_; }
  int32_t Count() const { return count_; }
  bool Survives(int32_t entry) const { return links_[entry] == entry; }
  // Removals never take an entry that a marked slot holds, and a merge adds
  // slots only to an entry that is never tested again, so what held at the
  // start of the pass stays true for every entry that is tested.
  bool IsUsed(int32_t entry) const { return used_[entry] != 0; }

  // Entry now at `place`, or -1 when the place is outside the array.
  int32_t EntryAtPlace(int32_t place) const {
    return place >= 0 && place < count_ ? survivors_.EntryAt(place) : -1;
  }

  // Entry a face slot now designates, or -1 when it points outside the array.
  int32_t EntryOfSlot(int32_t slot) {
    if (slot < 0 || slot >= size_) return -1;
    int32_t entry = Follow(slot);
    return entry == End() ? -1 : entry;
  }

  // A pass either removes or merges, never both, so that the link of a
  // removed entry always leads on to the next survivor.
  void Remove(int32_t entry) { Unlink(entry, entry + 1); }
  void MergeInto(int32_t entry, int32_t survivor) { Unlink(entry, survivor); }

  // Writes the pass's result back: survivors move down in order, the places
  // the count gave up get what each removal left behind, face slots get
  // their entry's new place, and slots past the array keep their distance
  // to the count.
  void Apply() {
    if (count_ == size_) return;
    std::vector<T3DVector>& entries = scene_.*channel_.Entries;
    std::vector<int32_t> place(size_ + 1);
    int32_t next = 0;
    for (int32_t entry = 0; entry < size_; ++entry)
      if (Survives(entry)) {
        entries[next] = entries[entry];
        place[entry] = next++;
      }
    // Each left-behind entry lies at or after its place, so ascending places
    // read only values not yet overwritten.
    for (int32_t p = count_; p < size_; ++p) entries[p] = entries[leftBehind_[size_ - 1 - p]];
    place[End()] = next;
    for (int32_t entry = 0; entry < size_; ++entry) place[entry] = place[Follow(entry)];
    const int32_t removed = size_ - count_;
    ForEachFace(scene_, [&](TElement& face) {
      for (int32_t& slot : SlotsOf(face, channel_))
        if (slot >= size_)
          slot -= removed;
        else if (slot >= 0)
          slot = place[slot];
    });
    scene_.*channel_.Count = count_;
  }

private:
  int32_t End() const { return size_; }

  int32_t Follow(int32_t entry) {
    while (links_[entry] != entry) {
      links_[entry] = links_[links_[entry]];
      entry = links_[entry];
    }
    return entry;
  }

  // Moving the entries after it down leaves the value of the last surviving
  // entry behind at the place the count gives up.
  void Unlink(int32_t entry, int32_t target) {
    while (!Survives(last_)) --last_;
    leftBehind_.push_back(last_);
    links_[entry] = target;
    survivors_.Drop(entry);
    --count_;
  }

  T3DScene& scene_;
  const TChannel& channel_;
  const int32_t size_;
  int32_t count_;
  int32_t last_;  // no entry after it survives
  std::vector<int32_t> leftBehind_;  // for places Size() - 1, Size() - 2, ...
  std::vector<uint8_t> used_;
  std::vector<int32_t> links_;
  TSurvivorIndex survivors_;
};

// Passes 1 and 2: what the slots of lines hold goes unless a face holds it.
// Line slots are never renumbered, so each is read as a place in the array
// as it stands at that moment.
void RemoveLineEntries(T3DScene& scene, Report& report, const TOptimizerEvents& events, const TChannel& channel,
                       const char* heading) {
  FireStart(events, 0, scene.ElementCount - 1);
  report.Add(heading);
  MessagePump::ProcessMessages();
  TEntryTable table(scene, channel, TUsers::AnyFace);
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    FireProgress(events, e);
    TElement& line = *scene.Elements[e];
    if (line.Kind != ekLine) continue;
    for (int32_t slot : SlotsOf(line, channel)) {
      int32_t entry = table.EntryAtPlace(slot);
      if (entry >= 0 && !table.IsUsed(entry)) table.Remove(entry);
    }
    line.*channel.Flag = false;
  }
  table.Apply();
}

// Pass 3: texture coordinates that only untextured faces hold go. A slot
// whose entry went designates the next one, which its face may then remove
// as well.
void RemoveUntexturedFaceTexCoords(T3DScene& scene, Report& report, const TOptimizerEvents& events) {
  FireStart(events, 0, scene.ElementCount - 1);
  report.Add("Scaning and removing useless UV interpolants...");
  MessagePump::ProcessMessages();
  TEntryTable table(scene, TexCoordChannel, TUsers::TexturedFace);
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    FireProgress(events, e);
    TElement& face = *scene.Elements[e];
    if (face.Kind != ekFace || IsTextured(scene, face) || !face.HasTexCoords) continue;
    for (int32_t slot : SlotsOf(face, TexCoordChannel)) {
      int32_t entry = table.EntryOfSlot(slot);
      if (entry >= 0 && !table.IsUsed(entry)) table.Remove(entry);
    }
    face.HasTexCoords = false;
  }
  table.Apply();
}

bool SameXYZ(const T3DVector& a, const T3DVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Open-addressing table of the first entry of each group of entries equal in
// x, y and z. An entry holding a NaN equals nothing, not even itself, and is
// kept out of the table so that many of them cannot fill one probe chain.
class TFirstEqualTable {
public:
  TFirstEqualTable(const std::vector<T3DVector>& entries, int32_t size)
      : entries_(entries), buckets_(std::bit_ceil(static_cast<size_t>(size) * 2 + 2), -1) {}

  // The earliest entry seen so far that equals `entry`, else `entry` itself.
  int32_t FirstEqual(int32_t entry) {
    const T3DVector& v = entries_[entry];
    if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) return entry;
    const size_t mask = buckets_.size() - 1;
    for (size_t b = Hash(v) & mask;; b = (b + 1) & mask) {
      if (buckets_[b] < 0) return buckets_[b] = entry;
      if (SameXYZ(entries_[buckets_[b]], v)) return buckets_[b];
    }
  }

private:
  // 0.0 and -0.0 are equal, so both hash as +0.0.
  static uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d == 0 ? 0.0 : d); }

  static size_t Hash(const T3DVector& v) {
    uint64_t h = Bits(v.x);
    h = (h ^ (h >> 31)) * 0x9E3779B97F4A7C15ull ^ Bits(v.y);
    h = (h ^ (h >> 31)) * 0x9E3779B97F4A7C15ull ^ Bits(v.z);
    h = (h ^ (h >> 31)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }

  const std::vector<T3DVector>& entries_;
  std::vector<int32_t> buckets_;
};

// The used entries that equal an earlier one, grouped under the first of
// their group, each group in ascending order.
class TMergeGroups {
public:
  TMergeGroups(const TEntryTable& table, const std::vector<T3DVector>& entries) : begin_(table.Size() + 1, 0) {
    TFirstEqualTable firsts(entries, table.Size());
    std::vector<int32_t> firstOf(table.Size(), -1);
    for (int32_t entry = 0; entry < table.Size(); ++entry) {
      int32_t first = firsts.FirstEqual(entry);
      if (first == entry || !table.IsUsed(entry)) continue;
      firstOf[entry] = first;
      ++begin_[first + 1];
    }
    for (int32_t entry = 0; entry < table.Size(); ++entry) begin_[entry + 1] += begin_[entry];
    members_.resize(begin_.back());
    std::vector<int32_t> next(begin_.begin(), begin_.end() - 1);
    for (int32_t entry = 0; entry < table.Size(); ++entry)
      if (firstOf[entry] >= 0) members_[next[firstOf[entry]]++] = entry;
  }

  std::span<const int32_t> Of(int32_t first) const {
    return {members_.data() + begin_[first], static_cast<size_t>(begin_[first + 1] - begin_[first])};
  }

private:
  std::vector<int32_t> begin_;
  std::vector<int32_t> members_;
};

// Passes 4 and 5. Taken in order, every used entry that equals an earlier one
// merges into the first of its group, which itself never merges; an unused
// one stays, and is never a first. Each outer step announces the range of
// the array as it stands, then takes in its group.
void MergeDuplicates(T3DScene& scene, Report& report, const TOptimizerEvents& events, const TChannel& channel,
                     const char* heading) {
  report.Add(heading);
  MessagePump::ProcessMessages();
  TEntryTable table(scene, channel, TUsers::AnyFace);
  const TMergeGroups groups(table, scene.*channel.Entries);
  int32_t entry = 0;
  for (int32_t place = 0; place < table.Count() - 1; ++place, ++entry) {
    while (!table.Survives(entry)) ++entry;
    FireStart(events, 0, table.Count() - 1);
    FireProgress(events, place);
    for (int32_t duplicate : groups.Of(entry)) table.MergeInto(duplicate, entry);
  }
  table.Apply();
}

}  // namespace

void OptimizeVertices(T3DScene& scene, Report& report, const TOptimizerEvents& events) {
  if (scene.VertexCount < 1) return;
  report.Clear();
  report.Add("Optimization Starting...");
  if (scene.Optimized) {
    report.Add("Already optimized, nothing to do.");
    return;
  }
  RemoveLineEntries(scene, report, events, TexCoordChannel, "Scaning and removing useless UV for lines...");
  RemoveLineEntries(scene, report, events, NormalChannel, "Scaning and removing useless Vn for lines...");
  RemoveUntexturedFaceTexCoords(scene, report, events);
  MergeDuplicates(scene, report, events, TexCoordChannel, "Scaning and removing duplicated UV interpolants...");
  MergeDuplicates(scene, report, events, NormalChannel, "Scaning and removing duplicated normal vertices...");
  if (events.OnOptimizationEnd) events.OnOptimizationEnd();
  report.Add("Optimization done.");
  scene.Optimized = true;
}
