/*
 * Drops texture coordinates and normals that a T3DScene does not need and merges equal ones,
 * reporting headings and progress as it goes. OptimizeVertices runs five passes in order: entries
 * used by lines only, then texture coordinates of untextured faces, then duplicates. A Channel
 * tells the shared helpers which array, count, slots and flag to work on. The count member, not
 * the vector's size, bounds the live entries: removals shift entries down and lower the count
 * without shrinking the vector.
 */
#pragma once
// The vertex optimizer written out step by step, with no index of any kind:
// every use test scans all faces and every removal renumbers all faces. It is
// the yardstick the fast optimizer is compared against, so it stays plain.
#include <cstdint>
#include <vector>

#include "platform/MessagePump.h"
#include "platform/Report.h"
#include "process/VertexOptimizer.h"
#include "scene/Structure3D.h"

namespace reference {

// One coordinate array with the element slots that address it.
struct Channel {
  // Pointers to members, so one function body serves both arrays once it is given a scene.
  std::vector<T3DVector> T3DScene::*entries;
  int32_t T3DScene::*count;
  TCornerList slots;
  // The element flag that RemoveLineEntries clears once a line's entries have been dealt with.
  bool TElement::*flag;
};

inline const Channel TexCoordChannel{&T3DScene::TexCoords, &T3DScene::TexCoordCount, TCornerList::TexCoord,
                                     &TElement::HasTexCoords};
inline const Channel NormalChannel{&T3DScene::Normals, &T3DScene::NormalCount, TCornerList::Normal,
                                   &TElement::HasNormals};

// A callback that is not set is skipped, so a default TOptimizerEvents runs without notifications.
inline void FireStart(const TOptimizerEvents& events, int32_t min, int32_t max) {
  if (events.OnOptimizationStart) events.OnOptimizationStart(min, max);
}

inline void FireProgress(const TOptimizerEvents& events, int32_t position) {
  if (events.OnOptimizationProgress) events.OnOptimizationProgress(position);
}

// MaterialIndex must be a valid index into Materials; it is not checked here.
inline bool IsTextured(const T3DScene& scene, const TElement& element) {
  return scene.Materials[element.MaterialIndex]->MapKd.Loaded;
}

// IsTexCoordUsedByFace / IsNormalUsedByFace, and with texturedOnly
// IsTexCoordUsedByTexturedFace.
inline bool IsUsedByFace(const T3DScene& scene, const Channel& channel, int32_t index, bool texturedOnly) {
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    // Lines do not count as users, which is what lets their entries be removed.
    if (element.Kind != ekFace) continue;
    if (texturedOnly && !IsTextured(scene, element)) continue;
    for (int32_t s = 0; s < element.VertexCount; ++s)
      if (element.Index(channel.slots, s) == index) return true;
  }
  return false;
}

// RemoveTexCoord / RemoveNormal.
inline void RemoveEntry(T3DScene& scene, const Channel& channel, int32_t k) {
  int32_t& count = scene.*channel.count;
  // An index outside the live range changes nothing. If a line names the last of 3 entries twice,
  // the first removal leaves 2 and the second k = 2 is turned away.
  if (k < 0 || k >= count) return;
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    TElement& element = *scene.Elements[e];
    if (element.Kind != ekFace) continue;
    for (int32_t s = 0; s < element.VertexCount; ++s)
      if (int32_t& slot = element.Indexes(channel.slots)[s]; slot > k) --slot;
  }
  std::vector<T3DVector>& entries = scene.*channel.entries;
  // With k = 1 and count 4, entries 2 and 3 move to 1 and 2, and the count becomes 3.
  for (int32_t p = k + 1; p < count; ++p) entries[p - 1] = entries[p];
  --count;
}

// Passes 1 and 2.
inline void RemoveLineEntries(T3DScene& scene, Report& report, const TOptimizerEvents& events, const Channel& channel,
                              const char* heading) {
  FireStart(events, 0, scene.ElementCount - 1);
  report.Add(heading);
  MessagePump::ProcessMessages();
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    FireProgress(events, e);
    TElement& element = *scene.Elements[e];
    if (element.Kind != ekLine) continue;
    for (int32_t s = 0; s < element.VertexCount; ++s) {
      int32_t k = element.Index(channel.slots, s);
      if (!IsUsedByFace(scene, channel, k, false)) RemoveEntry(scene, channel, k);
    }
    element.*channel.flag = false;
  }
}

// Pass 3.
inline void RemoveUntexturedFaceTexCoords(T3DScene& scene, Report& report, const TOptimizerEvents& events) {
  FireStart(events, 0, scene.ElementCount - 1);
  report.Add("Scaning and removing useless UV interpolants...");
  MessagePump::ProcessMessages();
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    FireProgress(events, e);
    TElement& element = *scene.Elements[e];
    if (element.Kind != ekFace || IsTextured(scene, element) || !element.HasTexCoords) continue;
    for (int32_t s = 0; s < element.VertexCount; ++s) {
      // Read afresh for each slot, because a removal also lowers this face's own slots. Slots 3,
      // 4, 5 that no textured face uses become 3, 3, 4 and then 3, 3, 3, so k is 3 three times and
      // three entries go.
      int32_t k = element.TexCoordIndex(s);
      if (!IsUsedByFace(scene, TexCoordChannel, k, true)) RemoveEntry(scene, TexCoordChannel, k);
    }
    element.HasTexCoords = false;
  }
}

// Exact comparison with no tolerance: values that differ by a rounding step stay separate entries.
inline bool SameXYZ(const T3DVector& a, const T3DVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Entry j goes, the face slots that held it hold i.
inline void MergeEntry(T3DScene& scene, const Channel& channel, int32_t j, int32_t i) {
  int32_t& count = scene.*channel.count;
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    TElement& element = *scene.Elements[e];
    if (element.Kind != ekFace) continue;
    for (int32_t s = 0; s < element.VertexCount; ++s) {
      int32_t& slot = element.Indexes(channel.slots)[s];
      if (slot == j)
        slot = i;
      else if (slot > j)
        --slot;
    }
  }
  std::vector<T3DVector>& entries = scene.*channel.entries;
  for (int32_t p = j + 1; p < count; ++p) entries[p - 1] = entries[p];
  --count;
}

// Passes 4 and 5.
inline void MergeDuplicates(T3DScene& scene, Report& report, const TOptimizerEvents& events, const Channel& channel,
                            const char* heading) {
  report.Add(heading);
  MessagePump::ProcessMessages();
  const std::vector<T3DVector>& entries = scene.*channel.entries;
  // A reference, so both loops see the count shrink as MergeEntry removes entries; a copy would
  // run on into stale ones.
  const int32_t& count = scene.*channel.count;
  for (int32_t i = 0; i < count - 1; ++i) {
    // Sent again for each i because the upper end may have dropped since the last round.
    FireStart(events, 0, count - 1);
    FireProgress(events, i);
    int32_t j = i + 1;
    while (j < count) {
      // The first of several equal entries survives. A later one that no face uses is left in
      // place.
      if (SameXYZ(entries[j], entries[i]) && IsUsedByFace(scene, channel, j, false))
        MergeEntry(scene, channel, j, i);  // the next entry has moved into place j
      else
        ++j;
    }
  }
}

inline void OptimizeVertices(T3DScene& scene, Report& report, const TOptimizerEvents& events = {}) {
  // Returns before the report is cleared, so a scene without vertices leaves earlier report lines
  // standing.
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
  // Merging comes last and compares only what the removal passes have left.
  MergeDuplicates(scene, report, events, TexCoordChannel, "Scaning and removing duplicated UV interpolants...");
  MergeDuplicates(scene, report, events, NormalChannel, "Scaning and removing duplicated normal vertices...");
  // Fires before the closing report line and before Optimized is set, so a handler still finds the
  // scene unmarked.
  if (events.OnOptimizationEnd) events.OnOptimizationEnd();
  report.Add("Optimization done.");
  scene.Optimized = true;
}

}  // namespace reference
