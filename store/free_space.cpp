/*
 * Turns the records of one file system into sorted cluster spans, the order walk_free_runs needs
 * to pass them in one forward sweep.
 */
#include "store/free_space.h"

namespace vestrel {

std::vector<ClusterSpan> listed_clusters(const std::vector<FileInfo>& files, size_t from, const std::string& file_system,
                                         uint64_t cluster_bytes) {
  std::vector<ClusterSpan> owned;
  for (size_t i = from; i < files.size(); ++i) {
    const FileInfo& f = files[i];
    if (f.FileSystem != file_system || f.FirstCluster <= 0) continue;
    const uint64_t bytes = uint64_t(std::max<int64_t>(f.Size, 0));
    // Rounds up, and an empty file still holds its first cluster: 4097 bytes in 4096-byte clusters
    // give 2.
    const uint64_t count = std::max<uint64_t>(1, (bytes + cluster_bytes - 1) / cluster_bytes);
    owned.emplace_back(uint64_t(f.FirstCluster), uint64_t(f.FirstCluster) + count);
  }
  std::sort(owned.begin(), owned.end());
  return owned;
}

}  // namespace vestrel
