/*
 * Works out which bytes a content wipe overwrites, then writes zeros there and reads them back.
 * plan_content_wipe gathers the free runs of the listed files on the ticked files' drives and
 * takes out of a ticked file's ranges whatever an unticked file would read too. zero_content
 * handles one record's ranges and does not look at sharing itself, so it relies on its caller to
 * pass ranges that a plan has already reduced.
 */
#include "actions/wipe_content.h"

#include <algorithm>
#include <set>

#include "actions/file_system_readers.h"

namespace vestrel {

namespace {

struct Owned {
  ByteRange Range;
  int32_t Owner = 0;
};

// ranges without what cut covers; both in ascending order, cut's ranges disjoint.
std::vector<ByteRange> subtract(const std::vector<ByteRange>& ranges, const std::vector<ByteRange>& cut) {
  std::vector<ByteRange> out;
  for (const ByteRange& r : ranges) {
    // at is the first byte of r not yet decided. With r covering 0 to 100 and cuts {20, 10} and
    // {50, 10}, the pieces kept are {0, 20}, {30, 20} and {60, 40}.
    int64_t at = r.Offset;
    const int64_t end = r.Offset + r.Length;
    for (const ByteRange& c : cut) {
      if (c.Offset + c.Length <= at || c.Offset >= end) continue;
      if (c.Offset > at) out.push_back({at, c.Offset - at});
      at = std::max(at, c.Offset + c.Length);
    }
    if (at < end) out.push_back({at, end - at});
  }
  return out;
}

// Sorted, with overlapping and touching ranges joined.
std::vector<ByteRange> joined(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.Offset < b.Offset; });
  std::vector<ByteRange> out;
  for (const ByteRange& r : ranges) {
    // Sorting by offset means only the last joined range can meet the next one. The max keeps the
    // longer end when r lies inside it: {0, 10}, {4, 2}, {10, 5} become {0, 15}.
    if (!out.empty() && r.Offset <= out.back().Offset + out.back().Length)
      out.back().Length = std::max(out.back().Length, r.Offset + r.Length - out.back().Offset);
    else
      out.push_back(r);
  }
  return out;
}

}  // namespace

std::map<int32_t, ContentPlan> plan_content_wipe(ActionState& state) {
  const std::set<int32_t> ticked(state.SelectedFiles.begin(), state.SelectedFiles.end());
  std::set<int32_t> drives;
  for (int32_t index : ticked) drives.insert(state.Files[static_cast<size_t>(index)].DriveIndex);
  // One hold per drive, handed to each ContentRuns call for that drive.
  std::map<int32_t, VolumeHold> holds;
  std::map<int32_t, ContentPlan> plans;
  std::map<int32_t, std::vector<Owned>> others;  // by drive
  for (size_t i = 0; i < state.Files.size(); ++i) {
    const FileInfo& f = state.Files[i];
    const FileSystemReader* reader = reader_for(f.FileSystem);
    // Carved records have no allocation map to consult: their own wipe zeroes what they cover.
    if (f.Name.empty() || !drives.count(f.DriveIndex) || !reader || !reader->ContentRuns) continue;
    // f refers into state.Files and is used again below, so nothing the host runs here may resize
    // the store.
    state.pump();
    std::vector<ByteRange> free;
    for (const ContentRun& run : reader->ContentRuns(state, holds[f.DriveIndex], f))
      if (run.Free) free.push_back({run.Offset, run.Length});
    // Joining makes a byte that two runs of one file cover count once in the shared totals.
    std::vector<ByteRange> ranges = joined(std::move(free));
    if (ticked.count(static_cast<int32_t>(i))) {
      // A ticked file that gets this far has a plan even when it has no free ranges; one skipped
      // above has no entry at all.
      plans[static_cast<int32_t>(i)].Zero = std::move(ranges);
    } else {
      for (const ByteRange& r : ranges) others[f.DriveIndex].push_back({r, static_cast<int32_t>(i)});
    }
  }
  // Needs the finished others table: an unticked file later in the store can share bytes with a
  // ticked one before it.
  for (auto& [index, plan] : plans) {
    std::vector<ByteRange> cut;
    std::map<int32_t, int64_t> shared;
    for (const ByteRange& r : plan.Zero)
      for (const Owned& o : others[state.Files[static_cast<size_t>(index)].DriveIndex]) {
        const int64_t from = std::max(r.Offset, o.Range.Offset);
        const int64_t to = std::min(r.Offset + r.Length, o.Range.Offset + o.Range.Length);
        if (from >= to) continue;
        cut.push_back({from, to - from});
        // Counted per owner, so the totals may exceed what is cut. If Zero is {0, 100}, owner 7
        // has {40, 30} and owner 9 has {60, 20}, Shared says 30 and 20, while Zero loses only the
        // 40 bytes from 40 to 80.
        shared[o.Owner] += to - from;
      }
    // Two owners can cover the same bytes, and subtract needs its cuts ascending and disjoint.
    plan.Zero = subtract(plan.Zero, joined(std::move(cut)));
    plan.Shared.assign(shared.begin(), shared.end());
  }
  return plans;
}

std::string zero_content(ActionState& state, const FileInfo& record, const std::vector<ByteRange>& ranges) {
  const DriveInfo& drive = state.ScannedDrives.at(static_cast<size_t>(record.DriveIndex));
  auto writer = state.open_buffer(drive, state.BufferSectors, Access::ReadWrite);
  if (writer->InitError != 0) return "the drive cannot be opened for writing";
  constexpr int64_t kPiece = int64_t{1} << 20;
  const std::vector<uint8_t> zeros(kPiece, 0);
  // Shared by the write pass and the read-back pass, so both visit the same pieces; stops at the
  // first problem. A range of 2.5 MiB gives pieces of 1 MiB, 1 MiB and 512 KiB.
  const auto each_piece = [&](auto&& body) {
    for (const ByteRange& r : ranges)
      for (int64_t at = r.Offset; at < r.Offset + r.Length; at += kPiece)
        if (std::string problem = body(at, std::min(kPiece, r.Offset + r.Length - at)); !problem.empty()) return problem;
    return std::string();
  };
  const auto where = [](int64_t at, int64_t n) {
    return "the " + std::to_string(n) + " bytes at offset " + std::to_string(at) + " of the volume";
  };
  std::string problem = each_piece([&](int64_t at, int64_t n) {
    // Clusters are whole sectors.
    const bool whole = at % kSectorBytes == 0 && n % kSectorBytes == 0;
    // A piece that is not whole sectors is reported, not rounded, since rounding would touch
    // neighbouring bytes. Pieces written before a failure stay zeroed.
    if (whole && writer->WriteSectors(static_cast<uint16_t>(n / kSectorBytes), zeros.data(), at / kSectorBytes) == n)
      return std::string();
    return where(at, n) + " could not be overwritten";
  });
  writer.reset();
  if (!problem.empty()) return problem;
  // A reader of its own, which holds nothing read before the writes.
  auto reader = state.open_buffer(drive, state.BufferSectors);
  std::vector<uint8_t> back(kPiece);
  return each_piece([&](int64_t at, int64_t n) {
    // Takes a byte offset, unlike WriteSectors. Only the first n bytes are compared, as a short
    // piece leaves older bytes behind them in back.
    const bool zero = reader->ReadBytes(static_cast<uint32_t>(n), back.data(), at) == n &&
                      std::all_of(back.begin(), back.begin() + n, [](uint8_t b) { return b == 0; });
    return zero ? std::string() : where(at, n) + " do not read back as zeros";
  });
}

}  // namespace vestrel
