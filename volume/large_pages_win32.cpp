#include "volume/large_pages.h"

namespace vestrel {

// Large pages on Windows need a privilege that ordinary users lack.
void prefer_large_pages(void*, size_t) {}

}  // namespace vestrel
