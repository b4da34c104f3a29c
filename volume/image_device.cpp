// Opens a source as a device: a plain file or block device, or the media inside an image container.
#include <cstdint>

#include "volume/container_device.h"
#include "volume/device.h"
#include "volume/image_format.h"

namespace vestrel {

namespace {

// Opens the file read-only just to examine it; both probe devices are closed again on return,
// before the real opening. A failed read counts as zero bytes, which leaves the decision to the
// name.
ImageFormat format_of_file(const std::string& path) {
  int error = 0;
  const std::unique_ptr<Device> file = open_plain_device({path}, Access::ReadOnly, error);
  if (!file) return ImageFormat::Raw;  // the plain opening reports why
  uint8_t head[512];
  const int64_t got = file->read(head, sizeof head, 0);
  const std::string second = split_segment_name(path, 2);
  // For x.001 this tries to open x.002; a name that is not a first segment gives an empty string
  // and skips the attempt.
  const bool has_second = !second.empty() && open_plain_device({second}, Access::ReadOnly, error) != nullptr;
  return image_format_of(path, head, got > 0 ? static_cast<size_t>(got) : 0, has_second);
}

std::unique_ptr<ContainerDevice> open_container(ImageFormat format, const std::string& path, int& error) {
  switch (format) {
    case ImageFormat::SplitRaw:
      return open_split_raw_image(path, error);
#ifdef VESTREL_WITH_LIBEWF
    case ImageFormat::Ewf:
      return open_ewf_image(path, error);
#endif
#ifdef VESTREL_WITH_LIBVHDI
    case ImageFormat::Vhd:
    case ImageFormat::Vhdx:
      return open_vhdi_image(path, format, error);
#endif
#ifdef VESTREL_WITH_LIBVMDK
    case ImageFormat::Vmdk:
      return open_vmdk_image(path, error);
#endif
#ifdef VESTREL_WITH_LIBQCOW
    case ImageFormat::Qcow:
      return open_qcow_image(path, error);
#endif
    // A format whose library was left out of the build has no case above, so it ends here and gets
    // NotInBuild.
    default:
      error = image_error(format, ImageError::NotInBuild);
      return nullptr;
  }
}

}  // namespace

std::unique_ptr<Device> open_file_device(const VolumeSource& source, Access access, int& error) {
  const ImageFormat format = format_of_file(source.Path);
  if (format == ImageFormat::Raw) return open_plain_device(source, access, error);
  // Refused before the container is opened: only raw sources can be written.
  if (access == Access::ReadWrite) {
    error = image_error(format, ImageError::ReadOnly);
    return nullptr;
  }
  std::unique_ptr<ContainerDevice> device = open_container(format, source.Path, error);
  if (!device) return nullptr;
  if (!device->ends_readable()) {
    error = image_error(format, ImageError::Unreadable);
    return nullptr;
  }
  // The container was opened by path alone, so the source's offset and length still have to be
  // applied; the plain opening gets them with source.
  device->set_window(source.Offset, source.Length);
  return device;
}

}  // namespace vestrel
