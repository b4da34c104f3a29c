// EnCase images (E01, E02, …) through libewf.
#include <libewf.h>

#include <cerrno>

#include "volume/container_device.h"

namespace vestrel {

namespace {

// Adapts a libewf handle to ContainerDevice's media reads. open() has to succeed before
// read_media() is called; it also stores the media size, so media_size() answers without going
// back to the library.
class EwfDevice : public ContainerDevice {
 public:
  ~EwfDevice() override {
    // Still null when open() gave up at the glob, before a handle was made.
    if (!handle_) return;
    libewf_handle_close(handle_, nullptr);
    libewf_handle_free(&handle_, nullptr);
  }

  // False when the segment files are missing, damaged or of a version the library does not read.
  bool open(const std::string& path) {
    char** names = nullptr;
    int count = 0;
    if (libewf_glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &names, &count, nullptr) != 1) return false;
    // The result is kept in opened instead of returned at once, so that the names are freed on
    // either outcome.
    bool opened = libewf_handle_initialize(&handle_, nullptr) == 1 &&
                  libewf_handle_open(handle_, names, count, LIBEWF_OPEN_READ, nullptr) == 1;
    libewf_glob_free(names, count, nullptr);
    size64_t bytes = 0;
    // Corrupted segment files fail the open even though libewf accepted them.
    opened = opened && libewf_handle_segment_files_corrupted(handle_, nullptr) == 0 &&
             libewf_handle_get_media_size(handle_, &bytes, nullptr) == 1;
    media_bytes_ = static_cast<int64_t>(bytes);
    return opened;
  }

 protected:
  int64_t read_media(void* dest, size_t count, int64_t offset, int& error) override {
    const ssize_t r = libewf_handle_read_random(handle_, dest, count, offset, nullptr);
    // The library gets no error object to fill, so each failed read becomes EIO, which
    // device_gone_error does not count as a lost device.
    if (r < 0) error = EIO;
    return r;
  }

  int64_t media_size() const override { return media_bytes_; }

 private:
  libewf_handle_t* handle_ = nullptr;
  int64_t media_bytes_ = 0;
};

}  // namespace

std::unique_ptr<ContainerDevice> open_ewf_image(const std::string& path, int& error) {
  auto device = std::make_unique<EwfDevice>();
  if (device->open(path)) return device;
  error = image_error(ImageFormat::Ewf, ImageError::Unreadable);
  return nullptr;
}

}  // namespace vestrel
