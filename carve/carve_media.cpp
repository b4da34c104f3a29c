// End-finders of the audio and video containers.
#include <cstring>
#include <string_view>

#include "base/little_endian.h"
#include "carve/big_endian.h"
#include "carve/carve_formats.h"

namespace vestrel {

namespace {

bool IsFourCc(const uint8_t* p) {
  for (int i = 0; i < 4; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  return true;
}

bool Truncated(CarveFind& found, int64_t length) {
  found.Length = length;
  found.Grade = kCarveTruncated;
  return true;
}

const char* IsoMediaType(const uint8_t* brand) {
  const std::string_view b(reinterpret_cast<const char*>(brand), 4);
  if (b == "qt  ") return "mov";
  if (b.starts_with("3gp") || b.starts_with("3g2")) return "3gp";
  if (b == "heic" || b == "heix" || b == "mif1" || b == "msf1" || b == "hevc" || b == "heim" || b == "heis") return "heic";
  if (b == "avif") return "avif";
  if (b == "M4A ") return "m4a";
  return "mp4";
}

// Boxes that may stand at the top of an ISO media file; anything else after the first boxes ends it.
bool IsTopLevelBox(const uint8_t* t) {
  static constexpr std::string_view kBoxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "uuid", "meta",
                                                "pdin", "moof", "mfra", "styp", "sidx", "udta", "pnot", "junk",
                                                "prfl", "emsg", "prft", "ssix", "idat", "iinf", "iloc", "mfro"};
  const std::string_view type(reinterpret_cast<const char*>(t), 4);
  for (std::string_view b : kBoxes)
    if (b == type) return true;
  return false;
}

}  // namespace

// The RIFF header's size, checked by walking the chunks it holds: they must fill it exactly.
bool FindRiffEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* h = in.at(0, 12);
  if (!h || !IsFourCc(h + 8)) return false;
  const int64_t total = 8 + int64_t{le32(h + 4)};
  const std::string_view form(reinterpret_cast<const char*>(h + 8), 4);
  found.Type = form == "WAVE" ? "wav" : form == "AVI " ? "avi" : form == "WEBP" ? "webp" : "riff";
  if (total < 20) return false;
  if (total > in.limit()) return Truncated(found, in.limit());
  int64_t pos = 12;
  while (pos + 8 <= total) {
    const uint8_t* c = in.at(pos, 8);
    if (!c || !IsFourCc(c)) break;
    const uint32_t size = le32(c + 4);
    pos += 8 + int64_t{size} + (size & 1);
  }
  // The last chunk of an odd size may go without its pad byte.
  const bool tiled = pos == total || pos == total + 1;
  if (pos == 12) return false;
  found.Length = total;
  found.Grade = tiled ? kCarveChecked : kCarveStated;
  return true;
}

// Top-level boxes by their sizes from ftyp on, to the first bytes that are no such box; complete when a
// movie (or an image's meta box) and its media data were met.
bool FindIsoMediaEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* h = in.at(0, 12);
  if (!h || be32(h) < 16) return false;
  found.Type = IsoMediaType(h + 8);
  bool movie = false, data = false;
  int64_t pos = 0;
  for (;;) {
    if (pos == in.limit()) break;
    const uint8_t* b = in.at(pos, 8);
    if (!b) return Truncated(found, pos);
    uint64_t size = be32(b);
    if (!IsFourCc(b + 4) || !IsTopLevelBox(b + 4)) break;
    if (size == 1) {
      const uint8_t* large = in.at(pos + 8, 8);
      if (!large) return Truncated(found, pos);
      size = be64(large);
      if (size < 16) break;
    } else if (size == 0) {
      // A box to the end of the file: the end is not stated.
      return Truncated(found, in.limit());
    } else if (size < 8) {
      break;
    }
    if (size > uint64_t(in.limit() - pos)) return Truncated(found, in.limit());
    const std::string_view type(reinterpret_cast<const char*>(b + 4), 4);
    movie = movie || type == "moov" || type == "meta" || type == "moof";
    data = data || type == "mdat";
    pos += int64_t(size);
  }
  if (pos == 0) return false;
  found.Length = pos;
  found.Grade = movie && data ? kCarveChecked : kCarveTruncated;
  return true;
}

}  // namespace vestrel
