#pragma once
// The in-place quicksort of the store and the folder lists: middle pivot, whole records swapped.
#include <algorithm>
#include <utility>
#include <vector>

namespace vestrel {

// Sorts positions first to last (clamped to the vector) so that no record comes before one ahead of it.
// Equal records end in no particular order. The smaller part is sorted first by recursion and the
// larger one in the loop, which keeps the recursion shallow whatever the data.
template <typename T, typename Before>
void quick_sort(std::vector<T>& v, int first, int last, Before before) {
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(v.size()) - 1);
  while (first < last) {
    int i = first, j = last;
    const T pivot = v[static_cast<size_t>((first + last) / 2)];
    do {
      while (before(v[static_cast<size_t>(i)], pivot)) ++i;
      while (before(pivot, v[static_cast<size_t>(j)])) --j;
      if (i <= j) {
        std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - first < last - i) {
      quick_sort(v, first, j, before);
      first = i;
    } else {
      quick_sort(v, i, last, before);
      last = j;
    }
  }
}

}  // namespace vestrel
