// The NTFS reader on an arbitrary source: scan, recovery of the files found and their record dumps.
#include "fuzz/volume_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vestrel::fuzz::run_volume_session(data, size, vestrel::fuzz::Reader::Ntfs);
  return 0;
}
