// The exFAT reader on an arbitrary source: scan, then recovery of the files found.
#include "fuzz/volume_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vestrel::fuzz::run_volume_session(data, size, vestrel::fuzz::Reader::Exfat);
  return 0;
}
