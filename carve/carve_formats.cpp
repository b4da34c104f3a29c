/*
 * Keeps a constant table that pairs the signature bytes and their offset with a size cap and an
 * end-finder. One function hands out the whole table so that a caller can try its rows in order;
 * the other only compares signatures and runs no end-finder. The signatures are sv literals
 * because several hold zero bytes, where a C string's length would stop short.
 */
#include "carve/carve_formats.h"

#include <cstring>

namespace vestrel {

namespace {

// Computed in 64 bits, since a cap such as 64 * kGiB is 2^36 and would overflow a 32-bit int.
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
    {"mkv", "\x1A\x45\xDF\xA3"sv, 0, 64 * kGiB, FindMatroskaEnd},
    {"flac", "fLaC"sv, 0, 4 * kGiB, FindFlacEnd},
    {"ogg", "OggS\0\2"sv, 0, 4 * kGiB, FindOggEnd},
    {"mp3", "ID3"sv, 0, kGiB, FindMp3End},
    {"mpg", "\0\0\1\xBA"sv, 0, 16 * kGiB, FindMpegEnd},
    {"ppm", "P6"sv, 0, kGiB, FindNetpbmEnd},
    {"pgm", "P5"sv, 0, kGiB, FindNetpbmEnd},
    {"pbm", "P4"sv, 0, kGiB, FindNetpbmEnd},
    {"tif", "II*\0"sv, 0, 4 * kGiB, FindTiffEnd},
    {"tif", "MM\0*"sv, 0, 4 * kGiB, FindTiffEnd},
    {"psd", "8BPS"sv, 0, 4 * kGiB, FindPsdEnd},
    {"sqlite", "SQLite format 3\0"sv, 0, 64 * kGiB, FindSqliteEnd},
    {"7z", "7z\xBC\xAF\x27\x1C"sv, 0, 64 * kGiB, Find7zEnd},
    {"rtf", "{\\rtf1"sv, 0, 256 * kMiB, FindRtfEnd},
    {"gz", "\x1F\x8B\x08"sv, 0, 16 * kGiB, FindGzipEnd},
    {"exe", "MZ"sv, 0, 4 * kGiB, FindPeEnd},
};

}  // namespace

// The span views a static array, so it stays valid until the program ends.
std::span<const CarveFormat> carve_formats() { return kFormats; }

bool starts_carve_format(const uint8_t* sector) {
  // Reads up to 16 bytes, the length of the SQLite signature, so the buffer must hold that many;
  // mp4 compares bytes 4 to 7.
  for (const CarveFormat& f : kFormats)
    if (std::memcmp(sector + f.MagicOffset, f.Magic.data(), f.Magic.size()) == 0) return true;
  return false;
}

}  // namespace vestrel
