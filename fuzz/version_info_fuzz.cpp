// The version-resource parser on arbitrary bytes: parse, then look keys up. Failures are exceptions
// by design (empty resource, missing key); only a crash or a sanitizer report is a finding.
#include <stdexcept>

#include "app/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vestrel::TVersionInfo info(std::span<const uint8_t>(data, size));
  if (!info.Parse()) return 0;
  for (const char* key : {"FileVersion", "ProductName", "companyname", "", "Comments"}) {
    try {
      info.GetValue(key);
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
