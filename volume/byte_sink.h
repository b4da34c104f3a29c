#pragma once
// Where a recovery puts a file's bytes: a new output file, or memory for a preview.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vestrel {

class Device;

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Stores count bytes; false with the reason in error.
  virtual bool write(const void* data, size_t count, std::string& error) = 0;
  // True once the sink takes no more: the recovery ends there, which is no failure.
  virtual bool full() const { return false; }
  // Stores the count bytes source holds at offset as the system copies them, without passing them through
  // memory: true when all were stored. False stores nothing, and the caller reads and writes them instead.
  virtual bool copy_from(Device& /*source*/, int64_t /*offset*/, size_t /*count*/) { return false; }
};

// Keeps the first cap bytes written to it and drops the rest.
class MemorySink : public ByteSink {
 public:
  explicit MemorySink(size_t cap) : cap_(cap) {}
  bool write(const void* data, size_t count, std::string& error) override;
  bool full() const override { return bytes_.size() >= cap_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  size_t cap_;
  std::vector<uint8_t> bytes_;
};

}  // namespace vestrel
