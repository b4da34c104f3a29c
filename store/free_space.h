#pragma once
// The free space of a volume as a reader's allocation map gives it: runs of free clusters as byte ranges of
// the drive's source, in order, for searches that read only what no file holds.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "store/found_files.h"

namespace vestrel {

struct FreeRun {
  int64_t Offset = 0;         // from the start of the drive's source; a cluster boundary
  int64_t Bytes = 0;
  uint32_t ClusterBytes = 0;  // files begin on these boundaries
};

// Takes one run; false stops the walk.
using FreeRunSink = std::function<bool(const FreeRun&)>;

// Clusters [first, end) that a listed file's recovery takes.
using ClusterSpan = std::pair<uint64_t, uint64_t>;

// The clusters the records of file_system from `from` on start at, with as many after them as their size
// fills, sorted.
std::vector<ClusterSpan> listed_clusters(const std::vector<FileInfo>& files, size_t from, const std::string& file_system,
                                         uint64_t cluster_bytes);

// Gives the sink each run of clusters first..last that is_free(c) shows free and no span of owned holds,
// offset_of(c) being a cluster's place on the source. False when the sink stopped the walk.
template <class IsFree, class OffsetOf>
bool walk_free_runs(const std::vector<ClusterSpan>& owned, uint64_t first, uint64_t last, uint32_t cluster_bytes,
                    IsFree&& is_free, OffsetOf&& offset_of, const FreeRunSink& sink) {
  size_t next_owned = 0;
  uint64_t run_first = 0, run_count = 0;
  for (uint64_t c = first; c <= last + 1; ++c) {
    while (next_owned < owned.size() && owned[next_owned].second <= c) ++next_owned;
    const bool is_owned = next_owned < owned.size() && owned[next_owned].first <= c;
    if (c <= last && !is_owned && is_free(c)) {
      if (run_count++ == 0) run_first = c;
      continue;
    }
    if (run_count == 0) continue;
    if (!sink({offset_of(run_first), int64_t(run_count * cluster_bytes), cluster_bytes})) return false;
    run_count = 0;
  }
  return true;
}

}  // namespace vestrel
