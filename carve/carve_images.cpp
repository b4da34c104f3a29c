// End-finders of the image formats.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "carve/big_endian.h"
#include "carve/carve_formats.h"
#include "carve/checksums.h"

namespace vestrel {

namespace {

// "YYYY:MM:DD HH:MM:SS" as days since 1899-12-30; 0 when it is no such date.
DateTime ExifDate(const uint8_t* s) {
  int v[6];
  const int at[6] = {0, 5, 8, 11, 14, 17};
  const int len[6] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    v[i] = 0;
    for (int k = 0; k < len[i]; ++k) {
      const uint8_t c = s[at[i] + k];
      if (c < '0' || c > '9') return 0.0;
      v[i] = v[i] * 10 + (c - '0');
    }
  }
  if (v[0] < 1980 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 59) return 0.0;
  // Days from the civil date (proleptic Gregorian), then shifted to 1899-12-30.
  const int y = v[0] - (v[1] <= 2);
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (v[1] + (v[1] > 2 ? -3 : 9)) + 2) / 5 + v[2] - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = int64_t{era} * 146097 + doe - 719468;  // since 1970-01-01
  return double(days + 25569) + (v[3] * 3600 + v[4] * 60 + v[5]) / 86400.0;
}

// The date a photo was taken, from the TIFF structure of an Exif segment: DateTimeOriginal, else DateTime.
DateTime ExifSegmentDate(const uint8_t* tiff, size_t n) {
  if (n < 8) return 0.0;
  const bool le = tiff[0] == 'I' && tiff[1] == 'I';
  if (!le && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0.0;
  const auto u16 = [&](size_t o) { return le ? le16(tiff + o) : be16(tiff + o); };
  const auto u32 = [&](size_t o) { return le ? le32(tiff + o) : be32(tiff + o); };
  // The value of a 20-byte ASCII tag in the IFD at ifd, or of the sub-IFD pointer tag; 0 when absent.
  const auto tag = [&](size_t ifd, uint16_t wanted) -> uint32_t {
    if (ifd + 2 > n) return 0;
    const size_t count = u16(ifd);
    for (size_t i = 0; i < count && ifd + 2 + i * 12 + 12 <= n; ++i) {
      const size_t e = ifd + 2 + i * 12;
      if (u16(e) == wanted) return u32(e + 8);
    }
    return 0;
  };
  const size_t ifd0 = u32(4);
  const auto date_at = [&](uint32_t off) { return off != 0 && off + 19 <= n ? ExifDate(tiff + off) : 0.0; };
  if (const uint32_t exif = tag(ifd0, 0x8769); exif != 0)
    if (const DateTime d = date_at(tag(exif, 0x9003)); d != 0.0) return d;
  return date_at(tag(ifd0, 0x0132));
}

}  // namespace

// Markers from SOI on, each segment by its length; after a scan's header, the entropy-coded data up to the
// next marker that is not a restart; a frame and a scan must come before EOI.
bool FindJpegEnd(CarveInput& in, CarveFind& found) {
  int64_t pos = 2;
  bool frame = false, scan = false;
  for (;;) {
    const uint8_t* p = in.at(pos, 2);
    if (!p) return scan && TruncatedAt(found, pos);
    if (p[0] != 0xFF) return scan && TruncatedAt(found, pos);
    const uint8_t marker = p[1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xD9) {
      if (!frame || !scan) return false;
      found.Length = pos + 2;
      found.Grade = kCarveChecked;
      return true;
    }
    if (marker == 0x00 || marker == 0xD8) return scan && TruncatedAt(found, pos);
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      pos += 2;
      continue;
    }
    const uint8_t* l = in.at(pos + 2, 2);
    if (!l) return scan && TruncatedAt(found, pos);
    const uint16_t length = be16(l);
    if (length < 2) return scan && TruncatedAt(found, pos);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) frame = true;
    if (marker == 0xE1 && found.Modified == 0.0)
      if (const uint8_t* s = in.at(pos + 4, length - 2u); s && length >= 8 && std::memcmp(s, "Exif\0\0", 6) == 0)
        found.Modified = ExifSegmentDate(s + 6, length - 8u);
    pos += 2 + int64_t{length};
    if (marker != 0xDA) continue;
    if (!frame) return false;
    scan = true;
    // Entropy-coded data: 0xFF is followed by 0 (a stuffed byte), a restart marker or fill.
    for (;;) {
      const uint8_t* d = nullptr;
      const size_t n = in.view(pos, d);
      if (n == 0) return TruncatedAt(found, pos);
      const auto* ff = static_cast<const uint8_t*>(std::memchr(d, 0xFF, n));
      if (!ff) {
        pos += int64_t(n);
        continue;
      }
      pos += ff - d;
      const uint8_t* pair = in.at(pos, 2);
      if (!pair) return TruncatedAt(found, pos);
      if (pair[1] == 0xFF) {
        ++pos;
      } else if (pair[1] == 0x00 || (pair[1] >= 0xD0 && pair[1] <= 0xD7)) {
        pos += 2;
      } else {
        break;
      }
    }
  }
}

// Chunks from the signature on, IHDR first, each chunk's CRC checked, to IEND.
bool FindPngEnd(CarveInput& in, CarveFind& found) {
  int64_t pos = 8;
  bool first = true;
  std::vector<uint8_t> chunk;
  for (;;) {
    const uint8_t* h = in.at(pos, 8);
    if (!h) return !first && TruncatedAt(found, pos);
    const uint32_t length = be32(h);
    char type[4];
    std::memcpy(type, h + 4, 4);
    for (char c : type)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return !first && TruncatedAt(found, pos);
    if (first && (std::memcmp(type, "IHDR", 4) != 0 || length != 13)) return false;
    if (length > 0x7FFFFFFFu) return !first && TruncatedAt(found, pos);
    // The CRC covers the type and the data, read a window at a time.
    uint32_t crc = crc32_update(0xFFFFFFFFu, h + 4, 4);
    int64_t at = pos + 8;
    const int64_t data_end = at + length;
    while (at < data_end) {
      const size_t piece = size_t(std::min<int64_t>(data_end - at, 32768));
      const uint8_t* d = in.at(at, piece);
      if (!d) return !first && TruncatedAt(found, pos);
      crc = crc32_update(crc, d, piece);
      at += int64_t(piece);
    }
    const uint8_t* stored = in.at(data_end, 4);
    if (!stored) return !first && TruncatedAt(found, pos);
    if ((crc ^ 0xFFFFFFFFu) != be32(stored)) return !first && TruncatedAt(found, pos);
    first = false;
    pos = data_end + 4;
    if (std::memcmp(type, "IEND", 4) == 0) {
      found.Length = pos;
      found.Grade = kCarveChecked;
      return true;
    }
  }
}

// The screen descriptor and its colour table, then image descriptors and extensions with their data
// sub-blocks, to the trailer byte.
bool FindGifEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* screen = in.at(6, 7);
  if (!screen) return false;
  int64_t pos = 13 + ((screen[4] & 0x80) ? 3 * (int64_t{2} << (screen[4] & 7)) : 0);
  bool image = false;
  const auto sub_blocks = [&](int64_t& at) {
    for (;;) {
      const uint8_t* n = in.at(at, 1);
      if (!n) return false;
      at += 1 + *n;
      if (*n == 0) return true;
    }
  };
  for (;;) {
    const uint8_t* b = in.at(pos, 1);
    if (!b) return image && TruncatedAt(found, pos);
    if (*b == 0x3B) {
      if (!image) return false;
      found.Length = pos + 1;
      found.Grade = kCarveChecked;
      return true;
    }
    if (*b == 0x21) {
      pos += 2;
      if (!sub_blocks(pos)) return image && TruncatedAt(found, pos);
    } else if (*b == 0x2C) {
      const uint8_t* d = in.at(pos, 10);
      if (!d) return image && TruncatedAt(found, pos);
      pos += 10 + ((d[9] & 0x80) ? 3 * (int64_t{2} << (d[9] & 7)) : 0);
      const uint8_t* code_size = in.at(pos, 1);
      if (!code_size || *code_size < 2 || *code_size > 11) return image && TruncatedAt(found, pos);
      ++pos;
      if (!sub_blocks(pos)) return image && TruncatedAt(found, pos);
      image = true;
    } else {
      return image && TruncatedAt(found, pos);
    }
  }
}

// The file header's size, checked against what its info header says the pixels take.
bool FindBmpEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* h = in.at(0, 54);
  if (!h) return false;
  const uint32_t size = le32(h + 2), pixels_at = le32(h + 10), info = le32(h + 14);
  if (le32(h + 6) != 0 || (info != 12 && info != 40 && info != 52 && info != 56 && info != 108 && info != 124)) return false;
  if (pixels_at < 14 + info || pixels_at >= size) return false;
  int64_t width, height;
  uint16_t planes, bits;
  uint32_t compression = 0;
  if (info == 12) {
    width = le16(h + 18), height = le16(h + 20), planes = le16(h + 22), bits = le16(h + 24);
  } else {
    width = int32_t(le32(h + 18)), height = int32_t(le32(h + 22)), planes = le16(h + 26), bits = le16(h + 28);
    compression = le32(h + 30);
  }
  if (height < 0) height = -height;
  if (planes != 1 || width <= 0 || height == 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return false;
  if (int64_t{size} > in.limit()) return TruncatedAt(found, in.limit() / 512 * 512);
  found.Length = size;
  const int64_t row = (width * bits + 31) / 32 * 4;
  // Uncompressed pixels fill the file to its end, give or take a row's padding.
  const int64_t expected = int64_t{pixels_at} + row * height;
  const bool fits = compression == 0 || compression == 3 ? expected <= size && size - expected < 4 + row : true;
  if (!fits) return false;
  found.Grade = compression == 0 || compression == 3 ? kCarveChecked : kCarveStated;
  return true;
}

// The header's width, height and largest value, which state the length of the pixels after it.
bool FindNetpbmEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* magic = in.at(0, 2);
  if (!magic) return false;
  const char kind = char(magic[1]);
  const bool bitmap = kind == '4';
  int64_t fields[3] = {0, 0, 0};
  int64_t pos = 2;
  for (int f = 0; f < (bitmap ? 2 : 3); ++f) {
    // Whitespace and comments, then the digits of one field.
    bool space = false;
    for (const uint8_t* c; (c = in.at(pos, 1)) && (std::isspace(*c) || *c == '#'); space = true) {
      if (*c == '#')
        while ((c = in.at(pos, 1)) && *c != '\n') ++pos;
      else
        ++pos;
    }
    if (!space) return false;
    int digits = 0;
    for (const uint8_t* c; (c = in.at(pos, 1)) && *c >= '0' && *c <= '9' && digits < 9; ++pos, ++digits)
      fields[f] = fields[f] * 10 + (*c - '0');
    if (digits == 0 || fields[f] == 0) return false;
  }
  const uint8_t* last = in.at(pos, 1);
  if (!last || !std::isspace(*last) || fields[2] > 65535) return false;
  ++pos;
  const int64_t sample = fields[2] > 255 ? 2 : 1;
  const int64_t pixels = bitmap ? (fields[0] + 7) / 8 * fields[1]
                                : fields[0] * fields[1] * sample * (kind == '6' ? 3 : 1);
  if (pos + pixels > in.limit()) return TruncatedAt(found, in.limit());
  found.Length = pos + pixels;
  found.Grade = kCarveEnded;
  return true;
}

namespace {

// The bytes a TIFF structure reaches: its IFDs, the values they point at, and the strips or tiles of
// every image, with the IFDs of sub-images, Exif and GPS followed too.
class TiffWalk {
 public:
  TiffWalk(CarveInput& in, bool le) : in_(in), le_(le) {}

  bool Walk(uint32_t ifd, int depth) {
    for (int chained = 0; ifd != 0 && chained < 64; ++chained) {
      if (depth > 4 || !visited_.insert(ifd).second) return true;
      const uint8_t* n = in_.at(ifd, 2);
      if (!n || ifd % 2) return false;
      const uint16_t count = u16(n);
      if (count == 0 || count > 1000) return false;
      const uint8_t* e = in_.at(ifd + 2, size_t(count) * 12 + 4);
      if (!e) return false;
      Reach(int64_t{ifd} + 2 + count * 12 + 4);
      std::vector<std::pair<uint16_t, std::vector<uint32_t>>> entries;
      for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* t = e + i * 12;
        const uint16_t tag = u16(t), type = u16(t + 2);
        const uint32_t values = u32(t + 4);
        static constexpr uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        if (type == 0 || type >= sizeof kSizes) return false;
        const uint64_t bytes = uint64_t{kSizes[type]} * values;
        const uint32_t at = u32(t + 8);
        if (bytes > 4) Reach(int64_t{at} + int64_t(bytes));
        if (tag == 50706) dng_ = true;
        if (tag == 271 && bytes > 4 && bytes < 64)
          if (const uint8_t* make = in_.at(at, size_t(bytes))) make_.assign(reinterpret_cast<const char*>(make), size_t(bytes));
        if ((tag == 273 || tag == 279 || tag == 324 || tag == 325 || tag == 330 || tag == 34665 || tag == 34853 ||
             tag == 513 || tag == 514) && values <= 65536 && (type == 3 || type == 4 || type == 13))
          entries.emplace_back(tag, Values(t, type, values));
      }
      // Strips and tiles: each offset with its byte count; JPEG previews by their offset and length.
      const auto values_of = [&](uint16_t tag) {
        for (auto& [t, v] : entries)
          if (t == tag) return v;
        return std::vector<uint32_t>{};
      };
      for (auto [offsets, counts] : {std::pair{273, 279}, std::pair{324, 325}, std::pair{513, 514}}) {
        const auto o = values_of(uint16_t(offsets)), c = values_of(uint16_t(counts));
        for (size_t i = 0; i < std::min(o.size(), c.size()); ++i) Reach(int64_t{o[i]} + c[i]);
      }
      for (uint16_t sub : {uint16_t(330), uint16_t(34665), uint16_t(34853)})
        for (uint32_t v : values_of(sub))
          if (!Walk(v, depth + 1)) return false;
      ifd = u32(e + count * 12);
    }
    return true;
  }

  int64_t end() const { return end_; }
  const char* Type(const uint8_t* header) const {
    if (header[8] == 'C' && header[9] == 'R') return "cr2";
    if (dng_) return "dng";
    if (make_.starts_with("NIKON")) return "nef";
    if (make_.starts_with("SONY")) return "arw";
    return "tif";
  }

 private:
  uint16_t u16(const uint8_t* p) const { return le_ ? le16(p) : be16(p); }
  uint32_t u32(const uint8_t* p) const { return le_ ? le32(p) : be32(p); }
  void Reach(int64_t end) { end_ = std::max(end_, end); }
  std::vector<uint32_t> Values(const uint8_t* entry, uint16_t type, uint32_t count) {
    const size_t size = type == 3 ? 2 : 4;
    const uint8_t* p = count * size <= 4 ? entry + 8 : in_.at(u32(entry + 8), std::min<size_t>(count * size, 65536));
    std::vector<uint32_t> out;
    if (!p) return out;
    for (uint32_t i = 0; i < count && (i + 1) * size <= 65536; ++i) out.push_back(size == 2 ? u16(p + i * 2) : u32(p + i * 4));
    return out;
  }

  CarveInput& in_;
  bool le_;
  int64_t end_ = 8;
  std::set<uint32_t> visited_;
  bool dng_ = false;
  std::string make_;
};

}  // namespace

bool FindTiffEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* h = in.at(0, 16);
  if (!h) return false;
  TiffWalk walk(in, h[0] == 'I');
  const uint32_t first = h[0] == 'I' ? le32(h + 4) : be32(h + 4);
  if (first < 8 || !walk.Walk(first, 0)) return false;
  found.Type = walk.Type(h);
  if (walk.end() > in.limit()) return TruncatedAt(found, in.limit());
  found.Length = walk.end();
  found.Grade = kCarveChecked;
  return true;
}

// The header, then the colour data, resources and layers by their lengths, then the merged image: raw
// by its size, or run-length coded by the row lengths it lists.
bool FindPsdEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* h = in.at(0, 26);
  if (!h) return false;
  const uint16_t version = be16(h + 4), channels = be16(h + 12), depth = be16(h + 22);
  const uint32_t height = be32(h + 14), width = be32(h + 18);
  if ((version != 1 && version != 2) || channels == 0 || channels > 56 || height == 0 || width == 0 ||
      (depth != 1 && depth != 8 && depth != 16 && depth != 32))
    return false;
  const bool big = version == 2;
  int64_t pos = 26;
  for (int section = 0; section < 3; ++section) {
    const bool wide = big && section == 2;
    const uint8_t* l = in.at(pos, wide ? 8 : 4);
    if (!l) return false;
    pos += (wide ? 8 : 4) + int64_t(wide ? be64(l) : be32(l));
  }
  const uint8_t* c = in.at(pos, 2);
  if (!c) return TruncatedAt(found, std::min(pos, in.limit()));
  const uint16_t compression = be16(c);
  pos += 2;
  const int64_t rows = int64_t{channels} * height;
  if (compression == 0) {
    pos += rows * ((int64_t{width} * depth + 7) / 8);
  } else if (compression == 1) {
    const int count_bytes = big ? 4 : 2;
    int64_t data = 0;
    for (int64_t r = 0; r < rows; ++r) {
      const uint8_t* n = in.at(pos + r * count_bytes, size_t(count_bytes));
      if (!n) return TruncatedAt(found, std::min(pos, in.limit()));
      data += big ? be32(n) : be16(n);
    }
    pos += rows * count_bytes + data;
  } else {
    return false;
  }
  if (pos > in.limit()) return TruncatedAt(found, in.limit());
  found.Length = pos;
  found.Grade = kCarveChecked;
  return true;
}

}  // namespace vestrel
