#pragma once
// Reads and writes at any offset and length on a device that accepts only whole aligned blocks (raw
// Windows volumes and disks refuse anything else), through an aligned bounce buffer.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vestrel {

// A transfer the device accepts: offset and count are multiples of the block, the buffer is aligned to
// it. Bytes transferred (short at the end of the device), -1 on an error.
using RawTransfer = std::function<int64_t(void* buffer, size_t count, int64_t offset)>;

// Bytes read (short past the end of the device), -1 when the first block cannot be read.
int64_t read_aligned(const RawTransfer& raw_read, size_t block, void* dest, size_t count, int64_t offset);
// Bytes written, -1 on an error; the rest of a block that is written only in part is read first and kept.
int64_t write_aligned(const RawTransfer& raw_read, const RawTransfer& raw_write, size_t block, const void* data,
                      size_t count, int64_t offset);

}  // namespace vestrel
