// QEMU disks (qcow2) through libqcow.
#include <libqcow.h>

#include <cerrno>

#include "volume/container_device.h"

namespace vestrel {

namespace {

// Owns one libqcow handle. open must succeed before any read; the size it stores then answers
// media_size without another library call.
class QcowDevice : public ContainerDevice {
 public:
  ~QcowDevice() override {
    // Still null when open was never called or the handle could not be created.
    if (!file_) return;
    libqcow_file_close(file_, nullptr);
    libqcow_file_free(&file_, nullptr);
  }

  bool open(const std::string& path) {
    size64_t bytes = 0;
    // Each step runs only if the one before gave 1; when a later one fails, the handle stays in
    // file_ for the destructor to release.
    const bool opened = libqcow_file_initialize(&file_, nullptr) == 1 &&
                        libqcow_file_open(file_, path.c_str(), LIBQCOW_OPEN_READ, nullptr) == 1 &&
                        libqcow_file_get_media_size(file_, &bytes, nullptr) == 1;
    media_bytes_ = static_cast<int64_t>(bytes);
    return opened;
  }

 protected:
  int64_t read_media(void* dest, size_t count, int64_t offset, int& error) override {
    const ssize_t r = libqcow_file_read_buffer_at_offset(file_, dest, count, offset, nullptr);
    // No libqcow error object is requested, so a failed read is reported as EIO.
    if (r < 0) error = EIO;
    return r;
  }

  int64_t media_size() const override { return media_bytes_; }

 private:
  libqcow_file_t* file_ = nullptr;
  int64_t media_bytes_ = 0;
};

}  // namespace

std::unique_ptr<ContainerDevice> open_qcow_image(const std::string& path, int& error) {
  auto device = std::make_unique<QcowDevice>();
  if (device->open(path)) return device;
  error = image_error(ImageFormat::Qcow, ImageError::Unreadable);
  return nullptr;
}

}  // namespace vestrel
