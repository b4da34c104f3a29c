#pragma once
// Ordering of the found-file store by one of the seven keys of the Sort By list.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/two_lanes.h"
#include "store/found_files.h"

namespace vestrel {

struct ResultsState;

enum SortKey : int {
  kSortNone = 0,      // RecordNo, ascending
  kSortName = 1,      // Name, ascending, a-z case ignored
  kSortPath = 2,      // Path, ascending, a-z case ignored
  kSortStatus = 3,    // descending
  kSortSize = 4,      // descending
  kSortCreated = 5,   // newest first
  kSortModified = 6,  // newest first
};

// What a sort by name learns for the next ones over the same store: each record's rank among the distinct
// names (a-z case ignored), by store position, so that a later sort by name compares integers. Every sort
// given it keeps it in step with the records it moves; whatever else changes the store must drop it first.
struct NameRanks {
  std::vector<int32_t> Rank;           // empty: not known
  std::optional<SecondLane> Learning;  // learning Rank aside

  // Waits for the ranks being learnt aside, if any; an exception of the learning comes out here.
  void settle();
  void drop();
};

// Starts learning the ranks of the store's names on a second lane, for a first sort by name that is likely
// to come. Until the ranks are settled or dropped, the records must keep their names and places. A store
// too small to be worth a thread is left to the sort.
void learn_name_ranks_aside(const std::vector<FileInfo>& files, NameRanks& names);

// Reorders every record of the store by the key; a key of 7 or more changes nothing. With names, learns
// or uses the names' ranks. With a spare store, the records move through it and it keeps the room of the
// store they left for the next sort, so that sorting a large store again allocates nothing.
void sort_store(std::vector<FileInfo>& files, int key, NameRanks* names = nullptr, std::vector<FileInfo>* spare = nullptr);

// As sort_store, but records equal under the key follow by path, then name (a-z case ignored), then
// drive and record number, so that every run gives the same order.
void sort_store_with_ties(std::vector<FileInfo>& files, int key);

// The Sort By choice or a column header click (key = column + 1): sorts the store and rebuilds the
// current view. Does nothing and returns false when the list shows no rows.
bool sort_view(ResultsState& state, int key);

}  // namespace vestrel
