#pragma once
// The in-place quicksort of the store and the folder lists: middle pivot, whole records swapped.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "base/two_lanes.h"

namespace vestrel {

namespace quick_sort_detail {

constexpr int kBlock = 64;

// The first swaps of one partition pass, found a block at a time. Where the pass's scan from the left
// would stop (at a record not before the pivot) and where the scan from the right would stop (at a record
// the pivot is not before) are both found by comparing a whole block without a branch per record, and the
// k-th stop from the left is swapped with the k-th from the right, as the pass does. The blocks come from
// the two ends of the records that neither side has looked at, so every pair lies in the right order.
// Stops from the last blocks may stay unpaired; i and j are left where the pass stands after the last
// swap made here (untouched without one), and the pass goes on from there the usual way, looking at
// those records again.
template <typename T, typename Before>
void swap_in_blocks(std::vector<T>& v, int& i, int& j, const T& pivot, Before& before) {
  uint8_t left[kBlock], right[kBlock];
  int left_count = 0, left_used = 0, right_count = 0, right_used = 0;
  int left_base = 0, right_base = 0;
  int low = i, high = j;  // the records neither side has looked at
  for (;;) {
    if (left_used == left_count) {
      if (high - low + 1 < kBlock) break;
      left_count = left_used = 0;
      for (int k = 0; k < kBlock; ++k) {
        left[left_count] = static_cast<uint8_t>(k);
        left_count += !before(v[static_cast<size_t>(low + k)], pivot);
      }
      left_base = low;
      low += kBlock;
    }
    if (right_used == right_count) {
      if (high - low + 1 < kBlock) break;
      right_count = right_used = 0;
      for (int k = 0; k < kBlock; ++k) {
        right[right_count] = static_cast<uint8_t>(k);
        right_count += !before(pivot, v[static_cast<size_t>(high - k)]);
      }
      right_base = high;
      high -= kBlock;
    }
    const int pairs = std::min(left_count - left_used, right_count - right_used);
    for (int k = 0; k < pairs; ++k)
      std::swap(v[static_cast<size_t>(left_base + left[left_used + k])], v[static_cast<size_t>(right_base - right[right_used + k])]);
    if (pairs > 0) {
      left_used += pairs;
      right_used += pairs;
      i = left_base + left[left_used - 1] + 1;
      j = right_base - right[right_used - 1] - 1;
    }
  }
}

// One partition pass over first to last (more than two records, pivot in the middle): exactly the swaps
// of the plain pass (scan from the left while before the pivot, from the right while the pivot is before,
// swap, step on), only faster. Leaves first to j and i to last to be sorted.
template <typename T, typename Before>
void partition_pass(std::vector<T>& v, int first, int last, Before& before, int& i, int& j) {
  i = first;
  j = last;
  const T pivot = v[static_cast<size_t>((first + last) / 2)];
  quick_sort_detail::swap_in_blocks(v, i, j, pivot, before);
  while (i <= j) {
    while (before(v[static_cast<size_t>(i)], pivot)) ++i;
    while (before(pivot, v[static_cast<size_t>(j)])) --j;
    if (i <= j) {
      std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  }
}

}  // namespace quick_sort_detail

// Sorts positions first to last (clamped to the vector) so that no record comes before one ahead of it.
// Equal records end in no particular order, but always in the same one: each partition pass makes exactly
// the swaps of the plain pass. The smaller part is sorted first by recursion and the larger one in the
// loop, which keeps the recursion shallow whatever the data.
template <typename T, typename Before>
void quick_sort(std::vector<T>& v, int first, int last, Before before) {
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(v.size()) - 1);
  while (first < last) {
    // Two records, the most common part: the pass swaps them unless the first is before the second.
    if (last - first == 1) {
      if (!before(v[static_cast<size_t>(first)], v[static_cast<size_t>(last)])) std::swap(v[static_cast<size_t>(first)], v[static_cast<size_t>(last)]);
      return;
    }
    int i = 0, j = 0;
    quick_sort_detail::partition_pass(v, first, last, before, i, j);
    if (j - first < last - i) {
      quick_sort(v, first, j, before);
      first = i;
    } else {
      quick_sort(v, i, last, before);
      last = j;
    }
  }
}

// As quick_sort, on two threads. Parts of more than a sixteenth of the whole are partitioned and shared
// out, the largest first, and each smaller part is sorted by the thread that takes it. Every part gets the
// passes quick_sort gives it, so the order is the same. before is called from both threads.
template <typename T, typename Before>
void quick_sort_in_two(std::vector<T>& v, int first, int last, Before before) {
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(v.size()) - 1);
  if (last - first < static_cast<int>(kWorthASecondThread)) return quick_sort(v, first, last, before);
  const int shared_from = (last - first + 1) / 16;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<int, int>> parts{{first, last}};
  int taken = 0;        // parts being worked on
  bool failed = false;  // a thread gave up: the other stops too
  auto work = [&] {
    std::unique_lock hold(lock);
    for (;;) {
      changed.wait(hold, [&] { return !parts.empty() || taken == 0 || failed; });
      if (parts.empty() || failed) return;
      const auto largest = std::max_element(parts.begin(), parts.end(), [](const auto& a, const auto& b) {
        return a.second - a.first < b.second - b.first;
      });
      const auto [from, to] = *largest;
      parts.erase(largest);
      ++taken;
      hold.unlock();
      try {
        int i = from, j = to;
        const bool split = to - from >= shared_from;
        if (split)
          quick_sort_detail::partition_pass(v, from, to, before, i, j);
        else
          quick_sort(v, from, to, before);
        hold.lock();
        if (split) {
          if (from < j) parts.emplace_back(from, j);
          if (i < to) parts.emplace_back(i, to);
        }
      } catch (...) {
        if (!hold.owns_lock()) hold.lock();
        failed = true;
        --taken;
        changed.notify_all();
        throw;
      }
      --taken;
      changed.notify_all();
    }
  };
  run_both(work, work);
}

}  // namespace vestrel
