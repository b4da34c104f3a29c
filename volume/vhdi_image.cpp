// VHD and VHDX disks (Windows backup, Hyper-V) through libvhdi.
#include <libvhdi.h>

#include <cerrno>

#include "volume/container_device.h"

namespace vestrel {

namespace {

class VhdiDevice : public ContainerDevice {
 public:
  ~VhdiDevice() override {
    if (!file_) return;
    libvhdi_file_close(file_, nullptr);
    libvhdi_file_free(&file_, nullptr);
  }

  bool open(const std::string& path) {
    size64_t bytes = 0;
    const bool opened = libvhdi_file_initialize(&file_, nullptr) == 1 &&
                        libvhdi_file_open(file_, path.c_str(), LIBVHDI_OPEN_READ, nullptr) == 1 &&
                        libvhdi_file_get_media_size(file_, &bytes, nullptr) == 1;
    media_bytes_ = static_cast<int64_t>(bytes);
    return opened;
  }

 protected:
  int64_t read_media(void* dest, size_t count, int64_t offset, int& error) override {
    const ssize_t r = libvhdi_file_read_buffer_at_offset(file_, dest, count, offset, nullptr);
    if (r < 0) error = EIO;
    return r;
  }

  int64_t media_size() const override { return media_bytes_; }

 private:
  libvhdi_file_t* file_ = nullptr;
  int64_t media_bytes_ = 0;
};

}  // namespace

std::unique_ptr<ContainerDevice> open_vhdi_image(const std::string& path, ImageFormat format, int& error) {
  auto device = std::make_unique<VhdiDevice>();
  if (device->open(path)) return device;
  error = image_error(format, ImageError::Unreadable);
  return nullptr;
}

}  // namespace vestrel
