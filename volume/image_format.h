#pragma once
// Disk image containers: which one a file is, whether this build reads it, and the errors of opening one.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vestrel {

enum class ImageFormat { Raw, SplitRaw, Ewf, Vhd, Vhdx, Vmdk, Qcow };

// The container a file's first bytes announce, else the one its name gives (a damaged header still
// names the format it was meant to be), else Raw. A name ending in .001 is a split raw image only
// when its .002 exists, which has_next_segment says.
ImageFormat image_format_of(const std::string& path, const uint8_t* head, size_t head_bytes,
                            bool has_next_segment);

// The name of the segment number of a split raw image whose first segment is first_segment (x.001 gives
// x.002 for 2); empty when the name is not that of a first segment.
std::string split_segment_name(const std::string& first_segment, int number);

// Whether this build was made with the library that reads the format.
bool image_format_supported(ImageFormat format);

enum class ImageError { Unreadable = 1, NotInBuild, ReadOnly };

// Opening errors are reported as numbers beside the system's own; these carry the format and the reason
// in a range no system uses (on Windows, the bit the system leaves to applications).
int image_error(ImageFormat format, ImageError reason);
bool is_image_error(int error);
std::string image_error_text(int error);

}  // namespace vestrel
