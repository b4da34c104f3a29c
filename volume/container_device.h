#pragma once
// A device read through an image container's library: the media it holds, seen through the window of
// a volume source. Containers are opened read-only.
#include <memory>
#include <string>

#include "volume/device.h"
#include "volume/image_format.h"

namespace vestrel {

class ContainerDevice : public Device {
 public:
  int64_t read(void* dest, size_t count, int64_t offset) final;
  int64_t write(const void*, size_t, int64_t) final;
  int64_t size() const final { return length_; }
  int last_error() const final { return error_; }

  // Narrows the device to [offset, offset + length) of the media (length -1: to its end).
  void set_window(int64_t offset, int64_t length);

  // Whether the media's first and last sectors can be read. A library opens many a container that is cut
  // short, and only its reads fail: the end of the media is most often stored at the end of the file.
  bool ends_readable();

 protected:
  // Up to count bytes of the media at offset (within it): the bytes read, -1 on an error, whose system
  // error number goes to error.
  virtual int64_t read_media(void* dest, size_t count, int64_t offset, int& error) = 0;
  virtual int64_t media_size() const = 0;
  // The media offset a window offset stands for.
  int64_t media_offset(int64_t offset) const { return base_ + offset; }

 private:
  int64_t base_ = 0;
  int64_t length_ = 0;
  int error_ = 0;
};

// Each opens the container at path, or returns null with error set to an image_error of its format.
std::unique_ptr<ContainerDevice> open_split_raw_image(const std::string& first_segment, int& error);
std::unique_ptr<ContainerDevice> open_ewf_image(const std::string& path, int& error);
std::unique_ptr<ContainerDevice> open_vhdi_image(const std::string& path, ImageFormat format, int& error);
std::unique_ptr<ContainerDevice> open_vmdk_image(const std::string& path, int& error);
std::unique_ptr<ContainerDevice> open_qcow_image(const std::string& path, int& error);

}  // namespace vestrel
