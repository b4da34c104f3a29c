/*
 * Collects small writes in a buffer and passes large ones straight on, flushing first so that
 * bytes keep their order.
 */
#include <cstring>

#include "volume/output_file.h"

namespace vestrel {

bool OutputFile::write(const void* data, size_t count, std::string& error) {
  if (held_count_ + count > kHeldBytes && !flush(error)) return false;
  if (count >= kHeldBytes) return write_now(data, count, error);
  if (!held_) held_.reset(new uint8_t[kHeldBytes]);
  std::memcpy(held_.get() + held_count_, data, count);
  held_count_ += count;
  return true;
}

bool OutputFile::flush(std::string& error) {
  const size_t count = held_count_;
  // Cleared before writing, so a failed flush is not repeated by close.
  held_count_ = 0;
  return count == 0 || write_now(held_.get(), count, error);
}

bool OutputFile::close(std::string& error) {
  std::string flush_error;
  const bool flushed = flush(flush_error);
  // Closes even after a failed flush; a close error takes precedence.
  if (!close_now(error)) return false;
  if (!flushed) error = flush_error;
  return flushed;
}

}  // namespace vestrel
