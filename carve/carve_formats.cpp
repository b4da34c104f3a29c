#include "carve/carve_formats.h"

#include <cstring>

namespace vestrel {

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int64_t kGiB = int64_t{1} << 30;

using namespace std::string_view_literals;

// Checked in this order at every sector or cluster start; the first whose end-finder takes the bytes wins.
const CarveFormat kFormats[] = {
    {"jpg", "\xFF\xD8\xFF"sv, 0, 128 * kMiB, FindJpegEnd},
    {"png", "\x89PNG\r\n\x1A\n"sv, 0, 512 * kMiB, FindPngEnd},
    {"gif", "GIF87a"sv, 0, 64 * kMiB, FindGifEnd},
    {"gif", "GIF89a"sv, 0, 64 * kMiB, FindGifEnd},
    {"bmp", "BM"sv, 0, kGiB, FindBmpEnd},
    {"riff", "RIFF"sv, 0, 4 * kGiB + 8, FindRiffEnd},
    {"zip", "PK\3\4"sv, 0, 4 * kGiB, FindZipEnd},
    {"pdf", "%PDF-"sv, 0, kGiB, FindPdfEnd},
    {"mp4", "ftyp"sv, 4, 64 * kGiB, FindIsoMediaEnd},
};

}  // namespace

std::span<const CarveFormat> carve_formats() { return kFormats; }

bool starts_carve_format(const uint8_t* sector) {
  for (const CarveFormat& f : kFormats)
    if (std::memcmp(sector + f.MagicOffset, f.Magic.data(), f.Magic.size()) == 0) return true;
  return false;
}

}  // namespace vestrel
