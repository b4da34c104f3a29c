#pragma once
// What the preview pane makes of a found file's first bytes: which kind of content its name
// promises, whether the bytes look like text, and the text or hex dump shown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/found_files.h"

namespace vestrel {

constexpr size_t kPreviewTextBytes = 8192;
constexpr size_t kPreviewDumpBytes = 4096;

enum class PreviewKind { Image, Text, Other };

struct ExpectedContent {
  PreviewKind Kind = PreviewKind::Other;
  std::string Format;  // of an image: "JPEG", "PNG", "GIF", "BMP", "TIFF" or "WebP"
};

// By the extension of the name (a-z upper-cased): the image formats the window can decode, and
// the text types of the file-type table.
ExpectedContent expected_content(const std::string& name);
// The same for a found file; a Recycle Bin's $I file holds no content of its name's type.
ExpectedContent expected_content(const FileInfo& record);

// Whether the first bytes begin as an image of the format (as ExpectedContent names it) does.
bool starts_like_image(const std::string& format, const std::vector<uint8_t>& bytes);

// True when the first bytes hold no NUL and hardly any control characters, read as UTF-8 or else
// as Latin-1.
bool looks_like_text(const std::vector<uint8_t>& bytes);

// The first kPreviewTextBytes as UTF-8: kept when they are UTF-8 (a sequence cut at the end is
// dropped), else read as Latin-1.
std::string preview_text(const std::vector<uint8_t>& bytes);

// Offset, 16 bytes in hex and their printable ASCII per line, for the first kPreviewDumpBytes.
std::string hex_dump(const std::vector<uint8_t>& bytes);

}  // namespace vestrel
