// End-finders of the audio and video containers.
#include <cstring>
#include <set>
#include <string_view>

#include "base/little_endian.h"
#include "carve/big_endian.h"
#include "carve/carve_formats.h"
#include "carve/checksums.h"

namespace vestrel {

namespace {

bool IsFourCc(const uint8_t* p) {
  for (int i = 0; i < 4; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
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

// The length of the MPEG audio frame whose header is h; 0 when h is no frame header.
struct AudioFrame {
  int64_t length = 0;
  uint8_t kind = 0;  // version, layer and sample rate: frames of one stream share them
};
AudioFrame MpegAudioFrame(const uint8_t* h) {
  static constexpr uint16_t kRates[5][16] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG-1 layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG-1 layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG-1 layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG-2 layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG-2 layers II, III
  };
  static constexpr uint32_t kSampleRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return {};
  const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3, rate_index = h[2] >> 4, sr_index = (h[2] >> 2) & 3;
  if (version == 1 || layer == 0 || rate_index == 0 || rate_index == 15 || sr_index == 3) return {};
  const bool v1 = version == 3;
  const int table = v1 ? 3 - layer : layer == 3 ? 3 : 4;
  const int64_t bitrate = int64_t{kRates[table][rate_index]} * 1000;
  const int64_t sample_rate = kSampleRates[version][sr_index];
  const int64_t padding = (h[2] >> 1) & 1;
  int64_t length;
  if (layer == 3) length = (12 * bitrate / sample_rate + padding) * 4;
  else if (layer == 2 || v1) length = 144 * bitrate / sample_rate + padding;
  else length = 72 * bitrate / sample_rate + padding;
  return {length, uint8_t(version << 4 | layer << 2 | sr_index)};
}

}  // namespace

// Pages from the first one on, each page's CRC checked, until every stream begun has had its last page.
bool FindOggEnd(CarveInput& in, CarveFind& found) {
  std::set<uint32_t> open;
  int64_t pos = 0;
  std::vector<uint8_t> page;
  for (;;) {
    const uint8_t* h = in.at(pos, 27);
    if (!h || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return pos > 0 && TruncatedAt(found, pos);
    const uint8_t* segments = in.at(pos + 27, h[26]);
    if (!segments) return pos > 0 && TruncatedAt(found, pos);
    int64_t body = 0;
    for (int i = 0; i < h[26]; ++i) body += segments[i];
    const int64_t size = 27 + h[26] + body;
    const uint8_t* whole = in.at(pos, size_t(size));
    if (!whole) return pos > 0 && TruncatedAt(found, pos);
    page.assign(whole, whole + size);
    const uint32_t stored = le32(page.data() + 22);
    std::memset(page.data() + 22, 0, 4);
    if (ogg_crc_update(0, page.data(), page.size()) != stored) return pos > 0 && TruncatedAt(found, pos);
    const uint32_t serial = le32(page.data() + 14);
    const uint8_t flags = page[5];
    if (flags & 0x02) open.insert(serial);
    else if (!open.contains(serial)) return pos > 0 && TruncatedAt(found, pos);
    pos += size;
    if (flags & 0x04) {
      open.erase(serial);
      if (open.empty()) {
        found.Length = pos;
        found.Grade = kCarveChecked;
        return true;
      }
    }
  }
}

// The ID3v2 tag by its size, then MPEG audio frames of one kind, each by the length its header gives, and
// an ID3v1 tag after the last; the audio ends where no further frame follows.
bool FindMp3End(CarveInput& in, CarveFind& found) {
  const uint8_t* tag = in.at(0, 10);
  if (!tag || tag[3] > 4 || (tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) return false;
  int64_t pos = 10 + (int64_t{tag[6]} << 21 | int64_t{tag[7]} << 14 | int64_t{tag[8]} << 7 | tag[9]) +
                ((tag[5] & 0x10) ? 10 : 0);
  // Some writers pad the tag with more zeros than its size counts.
  for (const uint8_t* z; (z = in.at(pos, 1)) && *z == 0 && pos < (1 << 20);) ++pos;
  int frames = 0;
  uint8_t kind = 0;
  for (;;) {
    const uint8_t* h = in.at(pos, 4);
    if (!h) break;
    const AudioFrame frame = MpegAudioFrame(h);
    if (frame.length < 4 || (frames > 0 && frame.kind != kind)) break;
    if (pos + frame.length > in.limit()) return frames > 0 && TruncatedAt(found, pos);
    kind = frame.kind;
    pos += frame.length;
    ++frames;
  }
  if (frames < 2) return false;
  if (const uint8_t* v1 = in.at(pos, 128); v1 && std::memcmp(v1, "TAG", 3) == 0) pos += 128;
  found.Length = pos;
  found.Grade = kCarveEnded;
  return true;
}

// Packs and packets from the first pack header on, each by its length, to the program end code, or to the
// first bytes that begin no packet where a writer left the end code out.
bool FindMpegEnd(CarveInput& in, CarveFind& found) {
  int64_t pos = 0;
  int packs = 0;
  for (;;) {
    if (pos > in.limit()) return TruncatedAt(found, in.limit());
    const uint8_t* h = in.at(pos, 6);
    if (!h || h[0] != 0 || h[1] != 0 || h[2] != 1 || h[3] < 0xB9) {
      if (packs < 2) return false;
      found.Length = pos;
      found.Grade = kCarveEnded;
      return true;
    }
    if (h[3] == 0xB9) {
      found.Length = pos + 4;
      found.Grade = kCarveChecked;
      return true;
    }
    if (h[3] == 0xBA) {
      const uint8_t* pack = in.at(pos, 14);
      if (!pack) return TruncatedAt(found, pos);
      ++packs;
      if ((h[4] & 0xC0) == 0x40) pos += 14 + (pack[13] & 7);
      else if ((h[4] & 0xF0) == 0x20) pos += 12;
      else return pos > 0 && TruncatedAt(found, pos);
    } else {
      pos += 6 + int64_t{be16(h + 4)};
    }
  }
}

namespace {

// An EBML element's ID (its marker bits kept) or size (marker taken off; all ones: unknown), and its width.
struct Vint {
  uint64_t value = 0;
  int width = 0;
  bool unknown = false;
};
Vint ReadVint(CarveInput& in, int64_t pos, bool id) {
  const uint8_t* first = in.at(pos, 1);
  if (!first || *first == 0) return {};
  const int width = 1 + __builtin_clz(uint32_t{*first}) - 24;
  if (id && width > 4) return {};
  const uint8_t* p = in.at(pos, size_t(width));
  if (!p) return {};
  uint64_t v = id ? p[0] : p[0] & (0xFF >> width);
  bool ones = v == uint64_t(0xFF >> width);
  for (int i = 1; i < width; ++i) {
    v = v << 8 | p[i];
    ones = ones && p[i] == 0xFF;
  }
  return {v, width, !id && ones};
}

bool IsSegmentChild(uint64_t id) {
  for (uint64_t known : {0x114D9B74u, 0x1549A966u, 0x1654AE6Bu, 0x1F43B675u, 0x1C53BB6Bu, 0x1043A770u, 0x1254C367u,
                         0x1941A469u, 0xECu, 0xBFu})
    if (id == known) return true;
  return false;
}

}  // namespace

// The EBML header, then the segment by its size; the elements inside it must fill it exactly. A segment
// of unknown size (a recording cut off while written) ends where its elements stop.
bool FindMatroskaEnd(CarveInput& in, CarveFind& found) {
  const Vint header_size = ReadVint(in, 4, false);
  if (header_size.width == 0 || header_size.unknown || header_size.value > 4096) return false;
  const int64_t body = 4 + header_size.width;
  const int64_t segment = body + int64_t(header_size.value);
  if (in.find(body, "\x42\x82\x84webm", segment) >= 0) found.Type = "webm";
  const Vint id = ReadVint(in, segment, true);
  if (id.value != 0x18538067) return false;
  const Vint size = ReadVint(in, segment + id.width, false);
  if (size.width == 0) return false;
  const int64_t data = segment + id.width + size.width;
  const int64_t end = size.unknown ? INT64_MAX : data + int64_t(size.value);
  if (!size.unknown && end > in.limit()) return TruncatedAt(found, in.limit());
  int64_t pos = data;
  while (pos < end) {
    const Vint child = ReadVint(in, pos, true);
    const Vint length = child.width ? ReadVint(in, pos + child.width, false) : Vint{};
    if (!IsSegmentChild(child.value) || length.width == 0 || length.unknown) break;
    const int64_t next = pos + child.width + length.width + int64_t(length.value);
    if (next > in.limit()) return TruncatedAt(found, size.unknown ? pos : in.limit());
    pos = next;
  }
  found.Length = size.unknown ? pos : end;
  found.Grade = pos == end ? kCarveChecked : size.unknown ? kCarveEnded : kCarveTruncated;
  return pos > data;
}

namespace {

// The block size a FLAC frame header at pos gives, and its length with its CRC-8; 0 when it is no header.
struct FlacHeader {
  uint32_t samples = 0;
  int length = 0;
};
FlacHeader ReadFlacHeader(CarveInput& in, int64_t pos) {
  const uint8_t* h = in.at(pos, 16);
  if (!h || h[0] != 0xFF || (h[1] & 0xFE) != 0xF8 || (h[3] & 1)) return {};
  const int size_code = h[2] >> 4, rate_code = h[2] & 15;
  if (size_code == 0 || rate_code == 15 || (h[3] >> 4) > 10 || ((h[3] >> 1) & 7) == 3 || ((h[3] >> 1) & 7) == 7) return {};
  int at = 4;
  // The frame or sample number, coded as UTF-8 is.
  const int extra = h[at] < 0x80 ? 0 : h[at] < 0xC0 ? -1 : h[at] < 0xE0 ? 1 : h[at] < 0xF0 ? 2 : h[at] < 0xF8 ? 3
                  : h[at] < 0xFC ? 4 : h[at] < 0xFE ? 5 : h[at] == 0xFE ? 6 : -1;
  if (extra < 0) return {};
  at += 1 + extra;
  uint32_t samples = size_code == 1 ? 192 : size_code <= 5 ? 576u << (size_code - 2) : size_code >= 8 ? 256u << (size_code - 8) : 0;
  if (size_code == 6) samples = h[at] + 1u, at += 1;
  if (size_code == 7) samples = be16(h + at) + 1u, at += 2;
  at += rate_code == 12 ? 1 : rate_code == 13 || rate_code == 14 ? 2 : 0;
  if (crc8_update(0, h, size_t(at)) != h[at]) return {};
  return {samples, at + 1};
}

}  // namespace

// The metadata blocks, then frames: each one ends where its CRC-16 checks and the next frame's header
// (its CRC-8 checked) begins, until the frames hold the samples the stream information counts.
bool FindFlacEnd(CarveInput& in, CarveFind& found) {
  int64_t pos = 4;
  uint64_t total = 0;
  uint32_t most_frame = 0;
  for (bool last = false; !last;) {
    const uint8_t* b = in.at(pos, 4);
    if (!b || (b[0] & 0x7F) == 127 || (pos == 4 && (b[0] & 0x7F) != 0)) return false;
    last = b[0] & 0x80;
    const uint32_t length = uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    if (pos == 4) {
      const uint8_t* info = in.at(pos + 4, 34);
      if (!info || length != 34) return false;
      most_frame = uint32_t{info[7]} << 16 | uint32_t{info[8]} << 8 | info[9];
      total = uint64_t(info[13] & 15) << 32 | be32(info + 14);
    }
    pos += 4 + int64_t{length};
  }
  const int64_t reach = most_frame != 0 ? int64_t{most_frame} : 1 << 20;
  uint64_t samples = 0;
  for (;;) {
    const FlacHeader header = ReadFlacHeader(in, pos);
    if (header.length == 0) return samples > 0 && TruncatedAt(found, pos);
    samples += header.samples;
    const bool final = total != 0 && samples >= total;
    uint16_t crc = 0;
    int64_t next = -1;
    for (int64_t q = pos; q <= pos + reach; ++q) {
      const uint8_t* c = in.at(q, 1);
      if (q >= pos + header.length + 2 && crc == 0 &&
          (final || (c && *c == 0xFF && ReadFlacHeader(in, q).length != 0))) {
        next = q;
        break;
      }
      if (!c) break;
      crc = crc16_update(crc, *c);
    }
    if (next < 0) return TruncatedAt(found, pos);
    pos = next;
    if (final) {
      found.Length = pos;
      found.Grade = kCarveChecked;
      return true;
    }
  }
}

// The RIFF header's size, checked by walking the chunks it holds: they must fill it exactly.
bool FindRiffEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* h = in.at(0, 12);
  if (!h || !IsFourCc(h + 8)) return false;
  const int64_t total = 8 + int64_t{le32(h + 4)};
  const std::string_view form(reinterpret_cast<const char*>(h + 8), 4);
  found.Type = form == "WAVE" ? "wav" : form == "AVI " ? "avi" : form == "WEBP" ? "webp" : nullptr;
  if (!found.Type) return false;
  if (total < 20) return false;
  if (total > in.limit()) return TruncatedAt(found, in.limit());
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
    if (!b) return TruncatedAt(found, pos);
    uint64_t size = be32(b);
    if (!IsFourCc(b + 4) || !IsTopLevelBox(b + 4)) break;
    if (size == 1) {
      const uint8_t* large = in.at(pos + 8, 8);
      if (!large) return TruncatedAt(found, pos);
      size = be64(large);
      if (size < 16) break;
    } else if (size == 0) {
      // A box to the end of the file: the end is not stated.
      return TruncatedAt(found, in.limit());
    } else if (size < 8) {
      break;
    }
    if (size > uint64_t(in.limit() - pos)) return TruncatedAt(found, in.limit());
    const std::string_view type(reinterpret_cast<const char*>(b + 4), 4);
    movie = movie || type == "moov" || type == "meta" || type == "moof";
    data = data || type == "mdat";
    pos += int64_t(size);
  }
  if (pos == 0 || (!movie && !data)) return false;
  found.Length = pos;
  found.Grade = movie && data ? kCarveChecked : kCarveTruncated;
  return true;
}

}  // namespace vestrel
