#pragma once
// Large arrays (a million found files) in large memory pages: far fewer page faults while they are filled,
// and fewer address-translation misses when they are read out of order, as a sort does.
#include <cstddef>

namespace vestrel {

// Asks for large pages in [start, start + bytes) before it is first written; a hint that may be ignored.
void prefer_large_pages(void* start, size_t bytes);

}  // namespace vestrel
