/*
 * Decides an image's container format from its leading bytes first and its name second, and packs
 * opening failures into single integers. One table of facts per format serves both the support
 * check and the error texts, so a null library version there means the same to both. An error
 * number carries format and reason, which lets the text be built later from the number alone.
 */
#include "volume/image_format.h"

#include <cctype>
#include <cstring>

namespace vestrel {

namespace {

// The length is tested first, so a file shorter than the signature never matches and nothing
// beyond head is compared.
bool starts_with(const uint8_t* head, size_t head_bytes, const char* magic, size_t magic_bytes) {
  return head_bytes >= magic_bytes && std::memcmp(head, magic, magic_bytes) == 0;
}

// A dot before the last separator belongs to a folder: /a.b/disk has no extension, while
// /a.b/DISK.E01 gives e01.
std::string lower_extension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t separator = path.find_last_of("/\\");
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return {};
  std::string ext = path.substr(dot + 1);
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The version of each library the build was made with; null when it was made without it.
#ifdef VESTREL_WITH_LIBEWF
constexpr const char* kLibewf = VESTREL_WITH_LIBEWF;
#else
constexpr const char* kLibewf = nullptr;
#endif
#ifdef VESTREL_WITH_LIBVHDI
constexpr const char* kLibvhdi = VESTREL_WITH_LIBVHDI;
#else
constexpr const char* kLibvhdi = nullptr;
#endif
#ifdef VESTREL_WITH_LIBVMDK
constexpr const char* kLibvmdk = VESTREL_WITH_LIBVMDK;
#else
constexpr const char* kLibvmdk = nullptr;
#endif
#ifdef VESTREL_WITH_LIBQCOW
constexpr const char* kLibqcow = VESTREL_WITH_LIBQCOW;
#else
constexpr const char* kLibqcow = nullptr;
#endif

// LibraryVersion is null when the needed library is not in the build, but an empty string when the
// format needs none.
struct FormatFacts {
  const char* Name;
  const char* Library;
  const char* LibraryVersion;
};

FormatFacts facts(ImageFormat format) {
  switch (format) {
    case ImageFormat::Ewf: return {"EnCase (E01)", "libewf", kLibewf};
    case ImageFormat::Vhd: return {"VHD", "libvhdi", kLibvhdi};
    case ImageFormat::Vhdx: return {"VHDX", "libvhdi", kLibvhdi};
    case ImageFormat::Vmdk: return {"VMDK", "libvmdk", kLibvmdk};
    case ImageFormat::Qcow: return {"QCOW", "libqcow", kLibqcow};
    case ImageFormat::SplitRaw: return {"split raw", "", ""};
    case ImageFormat::Raw: break;
  }
  return {"raw", "", ""};
}

// Marks an image error; the format sits in bits 4 to 7 and the reason in bits 0 to 3, so neither
// may exceed 15.
constexpr int kImageErrorFlag = 0x20000000;

}  // namespace

// Replaces the digits after the last dot and keeps their width: disk.001 with 2 gives disk.002,
// disk.0001 with 12 gives disk.0012. A number wider than the field is not cut, so disk.001 with
// 1000 gives disk.1000.
std::string split_segment_name(const std::string& first_segment, int number) {
  const size_t dot = first_segment.find_last_of('.');
  if (dot == std::string::npos) return {};
  const std::string digits = first_segment.substr(dot + 1);
  // 001, 0001, …: zeros, then a one.
  if (digits.size() < 3 || digits.find_first_not_of('0') != digits.size() - 1 || digits.back() != '1') return {};
  std::string n = std::to_string(number);
  if (n.size() < digits.size()) n.insert(0, digits.size() - n.size(), '0');
  return first_segment.substr(0, dot + 1) + n;
}

ImageFormat image_format_of(const std::string& path, const uint8_t* head, size_t head_bytes, bool has_next_segment) {
  // Lengths are passed explicitly because these signatures contain a zero byte, where a string
  // comparison would stop.
  if (starts_with(head, head_bytes, "EVF\x09\x0d\x0a\xff\x00", 8) || starts_with(head, head_bytes, "EVF2\x0d\x0a\x81\x00", 8))
    return ImageFormat::Ewf;
  if (starts_with(head, head_bytes, "conectix", 8)) return ImageFormat::Vhd;  // a dynamic disk's copy of its footer
  if (starts_with(head, head_bytes, "vhdxfile", 8)) return ImageFormat::Vhdx;
  if (starts_with(head, head_bytes, "KDMV", 4) || starts_with(head, head_bytes, "COWD", 4) ||
      starts_with(head, head_bytes, "# Disk DescriptorFile", 21))
    return ImageFormat::Vmdk;
  if (starts_with(head, head_bytes, "QFI\xfb", 4)) return ImageFormat::Qcow;
  // A fixed VHD is raw bytes with a footer at the end: only its name tells.
  const std::string ext = lower_extension(path);
  // Names count only after every signature has failed, so a file named .vhd that starts with
  // vhdxfile is still Vhdx.
  if (ext == "e01" || ext == "ex01") return ImageFormat::Ewf;
  if (ext == "vhd") return ImageFormat::Vhd;
  if (ext == "vhdx") return ImageFormat::Vhdx;
  if (ext == "vmdk") return ImageFormat::Vmdk;
  if (ext == "qcow2" || ext == "qcow") return ImageFormat::Qcow;
  // The name is checked again here, so the flag alone cannot turn another file into a split image.
  if (has_next_segment && !split_segment_name(path, 2).empty()) return ImageFormat::SplitRaw;
  return ImageFormat::Raw;
}

// Raw and split raw have an empty version, not a null one, and so count as supported.
bool image_format_supported(ImageFormat format) { return facts(format).LibraryVersion != nullptr; }

// For example, Vhd (3) with NotInBuild (2) gives 0x20000032.
int image_error(ImageFormat format, ImageError reason) {
  return kImageErrorFlag | static_cast<int>(format) << 4 | static_cast<int>(reason);
}

// Negative numbers can have the flag bit set too, so they are excluded first.
bool is_image_error(int error) { return error > 0 && (error & kImageErrorFlag) != 0; }

std::string image_error_text(int error) {
  const auto format = static_cast<ImageFormat>((error >> 4) & 0xf);
  const FormatFacts f = facts(format);
  const std::string name = std::string(f.Name) + " image";
  switch (static_cast<ImageError>(error & 0xf)) {
    case ImageError::Unreadable:
      if (format == ImageFormat::SplitRaw) return "a segment of this " + name + " cannot be opened";
      // Appending a null pointer to a string is undefined, hence the question mark when no version
      // is known.
      return "this " + name + " cannot be read by " + f.Library + " " + (f.LibraryVersion ? f.LibraryVersion : "?") +
             ": its header is damaged, it is cut short, a file it is made of is missing, or it is of a newer "
             "version; check the file, or convert it to a raw image";
    case ImageError::NotInBuild:
      return name + "s are not supported in this build (it was made without " + f.Library +
             "); convert the image to a raw image, or use a build that has it";
    case ImageError::ReadOnly:
      return name + "s are opened read-only; wiping needs a raw image";
  }
  return "unknown image error " + std::to_string(error);
}

}  // namespace vestrel
