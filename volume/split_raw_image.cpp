// A raw image cut into segment files image.001, image.002, …, read as their concatenation.
#include <algorithm>
#include <vector>

#include "volume/container_device.h"

namespace vestrel {

namespace {

// Both ENOENT and Windows' ERROR_FILE_NOT_FOUND are 2: the segment after the last one does not exist.
constexpr int kNoSuchFile = 2;

// Only the segment in use is kept open: an image of a large disk has hundreds of them.
class SplitRawDevice : public ContainerDevice {
 public:
  void add(const std::string& name, int64_t bytes) {
    starts_.push_back(media_size());
    names_.push_back(name);
    sizes_.push_back(bytes);
  }

  int64_t copy_to(int out_fd, size_t count, int64_t offset) override {
    const size_t n = clamp_transfer(size(), count, offset);
    int error = 0;
    const auto [i, within] = locate(media_offset(offset));
    Device* segment = n ? open_segment(i, error) : nullptr;
    return segment ? segment->copy_to(out_fd, std::min<size_t>(n, static_cast<size_t>(sizes_[i] - within)), within) : -1;
  }

 protected:
  int64_t read_media(void* dest, size_t count, int64_t offset, int& error) override {
    const auto [i, within] = locate(offset);
    Device* segment = open_segment(i, error);
    if (!segment) return -1;
    const int64_t r = segment->read(dest, std::min<size_t>(count, static_cast<size_t>(sizes_[i] - within)), within);
    if (r < 0) error = segment->last_error();
    return r;
  }

  int64_t media_size() const override { return starts_.empty() ? 0 : starts_.back() + sizes_.back(); }

 private:
  // The segment that holds an offset inside the media, and the offset within it. An empty segment starts
  // where the next one does, so the search passes over it.
  std::pair<size_t, int64_t> locate(int64_t offset) const {
    const size_t i = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
    return {i, offset - starts_[i]};
  }

  Device* open_segment(size_t i, int& error) {
    if (!open_ || open_index_ != i) {
      open_ = open_plain_device({names_[i]}, Access::ReadOnly, error);
      open_index_ = i;
    }
    return open_.get();
  }

  std::vector<std::string> names_;
  std::vector<int64_t> sizes_;
  std::vector<int64_t> starts_;
  std::unique_ptr<Device> open_;
  size_t open_index_ = 0;
};

}  // namespace

std::unique_ptr<ContainerDevice> open_split_raw_image(const std::string& first_segment, int& error) {
  auto device = std::make_unique<SplitRawDevice>();
  for (int number = 1;; ++number) {
    const std::string name = split_segment_name(first_segment, number);
    int segment_error = 0;
    const std::unique_ptr<Device> segment = open_plain_device({name}, Access::ReadOnly, segment_error);
    if (!segment && segment_error == kNoSuchFile && number > 1) break;
    if (!segment) {
      error = image_error(ImageFormat::SplitRaw, ImageError::Unreadable);
      return nullptr;
    }
    device->add(name, segment->size());
  }
  return device;
}

}  // namespace vestrel
