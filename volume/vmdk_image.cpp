// VMware disks through libvmdk: a descriptor and the extent files it names, or one sparse file.
#include <libvmdk.h>

#include <cerrno>

#include "volume/container_device.h"

namespace vestrel {

namespace {

class VmdkDevice : public ContainerDevice {
 public:
  ~VmdkDevice() override {
    if (!handle_) return;
    libvmdk_handle_close(handle_, nullptr);
    libvmdk_handle_free(&handle_, nullptr);
  }

  bool open(const std::string& path) {
    size64_t bytes = 0;
    const bool opened = libvmdk_handle_initialize(&handle_, nullptr) == 1 &&
                        libvmdk_handle_open(handle_, path.c_str(), LIBVMDK_OPEN_READ, nullptr) == 1 &&
                        libvmdk_handle_open_extent_data_files(handle_, nullptr) == 1 &&
                        libvmdk_handle_get_media_size(handle_, &bytes, nullptr) == 1;
    media_bytes_ = static_cast<int64_t>(bytes);
    return opened;
  }

 protected:
  int64_t read_media(void* dest, size_t count, int64_t offset, int& error) override {
    const ssize_t r = libvmdk_handle_read_buffer_at_offset(handle_, dest, count, offset, nullptr);
    if (r < 0) error = EIO;
    return r;
  }

  int64_t media_size() const override { return media_bytes_; }

 private:
  libvmdk_handle_t* handle_ = nullptr;
  int64_t media_bytes_ = 0;
};

}  // namespace

std::unique_ptr<ContainerDevice> open_vmdk_image(const std::string& path, int& error) {
  auto device = std::make_unique<VmdkDevice>();
  if (device->open(path)) return device;
  error = image_error(ImageFormat::Vmdk, ImageError::Unreadable);
  return nullptr;
}

}  // namespace vestrel
