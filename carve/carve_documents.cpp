// End-finders of the document and archive formats.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/little_endian.h"
#include "carve/big_endian.h"
#include "carve/carve_formats.h"
#include "carve/checksums.h"

namespace vestrel {

namespace {

// How far past a %%EOF a PDF is searched for the %%EOF of an update appended to it.
constexpr int64_t kPdfUpdateReach = 8 << 20;

std::string_view Text(const uint8_t* p, size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// The type a ZIP archive's names give it: ODF and EPUB by their stored mimetype, Office by its parts.
struct ZipKind {
  const char* type = "zip";
  bool office_known = false;

  void Name(std::string_view name) {
    if (office_known) return;
    const char* t = name == "word/document.xml"           ? "docx"
                    : name == "xl/workbook.xml"           ? "xlsx"
                    : name == "ppt/presentation.xml"      ? "pptx"
                    : name == "AndroidManifest.xml"       ? "apk"
                    : name == "META-INF/MANIFEST.MF"      ? "jar"
                                                          : nullptr;
    if (!t) return;
    type = t;
    office_known = std::string_view(t) != "jar";
  }
};

const char* MimeType(std::string_view mime) {
  if (mime == "application/epub+zip") return "epub";
  if (mime == "application/vnd.oasis.opendocument.text") return "odt";
  if (mime == "application/vnd.oasis.opendocument.spreadsheet") return "ods";
  if (mime == "application/vnd.oasis.opendocument.presentation") return "odp";
  if (mime == "application/vnd.oasis.opendocument.graphics") return "odg";
  return nullptr;
}

// The central directory that the end record at eocd describes, walked entry by entry: each entry's local
// header must be where it says. False when it is not this archive's.
bool CheckCentralDirectory(CarveInput& in, int64_t eocd, ZipKind& kind) {
  const uint8_t* e = in.at(eocd, 22);
  if (!e || le16(e + 4) != 0 || le16(e + 6) != 0 || le16(e + 8) != le16(e + 10)) return false;
  const uint32_t entries = le16(e + 10), cd_size = le32(e + 12), cd_at = le32(e + 16);
  if (int64_t{cd_at} + cd_size != eocd) return false;
  int64_t pos = cd_at;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* c = in.at(pos, 46);
    if (!c || std::memcmp(c, "PK\1\2", 4) != 0) return false;
    const uint16_t name = le16(c + 28), extra = le16(c + 30), comment = le16(c + 32);
    const uint32_t local = le32(c + 42);
    const uint8_t* l = in.at(local, 4);
    if (!l || std::memcmp(l, "PK\3\4", 4) != 0) return false;
    if (const uint8_t* n = in.at(pos + 46, name)) kind.Name(Text(n, name));
    pos += 46 + int64_t{name} + extra + comment;
  }
  return pos == eocd;
}

}  // namespace

// The end-of-central-directory record whose directory lies right before it and checks out entry by entry;
// an archive whose end is gone is taken as far as its local entries can be walked.
bool FindZipEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* first = in.at(0, 30);
  if (!first) return false;
  ZipKind kind;
  const uint16_t first_name = le16(first + 26), first_extra = le16(first + 28);
  if (const uint8_t* n = in.at(30, first_name); n && Text(n, first_name) == "mimetype" && le16(first + 8) == 0)
    if (const uint8_t* m = in.at(30 + first_name + first_extra, std::min<uint32_t>(le32(first + 18), 80)))
      if (const char* t = MimeType(Text(m, std::min<uint32_t>(le32(first + 18), 80)))) {
        kind.type = t;
        kind.office_known = true;
      }
  // The local entries that state their sizes, one after the other; then the central directory, or an
  // entry whose sizes follow its data, after which only the end record tells where the archive ends.
  int64_t pos = 0;
  bool search = false;
  for (;;) {
    const uint8_t* l = in.at(pos, 30);
    if (!l || std::memcmp(l, "PK", 2) != 0) break;
    if (l[2] == 1 && l[3] == 2) search = true;
    if (l[2] != 3 || l[3] != 4) break;
    const uint16_t method = le16(l + 8), name = le16(l + 26);
    if (l[4] > 63 || name == 0 || name > 1024 ||
        (method != 0 && method != 8 && method != 9 && method != 12 && method != 14 && method != 93 && method != 95 &&
         method != 98 && method != 99))
      break;
    if (le16(l + 6) & 0x08) {
      search = true;
      break;
    }
    const int64_t next = pos + 30 + name + le16(l + 28) + int64_t{le32(l + 18)};
    if (next > in.limit()) break;
    pos = next;
  }
  if (pos == 0 && !search) return false;
  for (int64_t from = pos; search;) {
    const int64_t eocd = in.find(from, std::string_view("PK\5\6", 4), in.limit());
    if (eocd < 0) break;
    ZipKind checked = kind;
    if (CheckCentralDirectory(in, eocd, checked)) {
      const uint8_t* e = in.at(eocd, 22);
      if (eocd + 22 + le16(e + 20) > in.limit()) {
        found.Length = in.limit();
        found.Grade = kCarveTruncated;
      } else {
        found.Length = eocd + 22 + le16(e + 20);
        found.Grade = kCarveChecked;
      }
      found.Type = checked.type;
      return true;
    }
    from = eocd + 1;
  }
  if (pos == 0) return false;
  found.Type = kind.type;
  return TruncatedAt(found, pos);
}

// The last %%EOF within the document's reach: after each one, an update may follow until a sector begins
// another file; complete when the startxref before it points at a cross-reference table or stream.
bool FindPdfEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* version = in.at(5, 3);
  if (!version || version[0] < '1' || version[0] > '2' || version[1] != '.' || version[2] < '0' || version[2] > '9')
    return false;
  int64_t end = -1, last_mark = -1;
  int64_t to = in.limit();
  for (int64_t from = 5;;) {
    const int64_t mark = in.find(from, "%%EOF", to);
    if (mark < 0) break;
    last_mark = mark;
    end = mark + 5;
    for (const char eol : {'\r', '\n'})
      if (const uint8_t* c = in.at(end, 1); c && *c == uint8_t(eol)) ++end;
    from = end;
    to = std::min(in.limit(), end + kPdfUpdateReach);
    for (int64_t sector = (end + 511) / 512 * 512; sector < to; sector += 512)
      if (const uint8_t* s = in.at(sector, 16); s && starts_carve_format(s)) {
        to = sector;
        break;
      }
  }
  if (end < 0) return false;
  found.Length = end;
  found.Grade = kCarveEnded;
  const int64_t back = std::max<int64_t>(0, last_mark - 64);
  if (const int64_t sx = in.find(back, "startxref", last_mark); sx >= 0) {
    int64_t xref = 0, at = sx + 9;
    for (const uint8_t* c; (c = in.at(at, 1)) && (*c == '\r' || *c == '\n' || *c == ' '); ++at) {}
    for (const uint8_t* c; (c = in.at(at, 1)) && *c >= '0' && *c <= '9' && xref < end; ++at) xref = xref * 10 + (*c - '0');
    if (xref > 0 && xref < end)
      if (const uint8_t* x = in.at(xref, 16);
          x && (Text(x, 4) == "xref" || Text(x, 16).find(" obj") != std::string_view::npos))
        found.Grade = kCarveChecked;
  }
  return true;
}

// The page size times the page count of the header, trusted when the header's count is current (its
// valid-for number is the change counter).
bool FindSqliteEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* h = in.at(0, 100);
  if (!h) return false;
  const uint32_t page = be16(h + 16) == 1 ? 65536 : be16(h + 16);
  if (page < 512 || (page & (page - 1)) || h[21] != 64 || h[22] != 32 || h[23] != 32) return false;
  const uint32_t pages = be32(h + 28);
  if (pages == 0 || be32(h + 92) != be32(h + 24)) return false;
  const int64_t length = int64_t{page} * pages;
  if (length > in.limit()) return TruncatedAt(found, in.limit());
  found.Length = length;
  found.Grade = kCarveChecked;
  return true;
}

// The start header (its CRC checked) says where the next header lies and how long it is; the archive ends
// with it, and its CRC is checked too.
bool Find7zEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* h = in.at(0, 32);
  if (!h || crc32_update(0xFFFFFFFFu, h + 12, 20) != ~le32(h + 8)) return false;
  const uint64_t offset = le64(h + 12), size = le64(h + 20);
  if (offset > uint64_t(in.limit()) || size > uint64_t(in.limit())) return TruncatedAt(found, in.limit());
  const int64_t end = 32 + int64_t(offset) + int64_t(size);
  if (end > in.limit()) return TruncatedAt(found, in.limit());
  uint32_t crc = 0xFFFFFFFFu;
  for (int64_t at = 32 + int64_t(offset); at < end;) {
    const size_t piece = size_t(std::min<int64_t>(end - at, 32768));
    const uint8_t* d = in.at(at, piece);
    if (!d) return TruncatedAt(found, at);
    crc = crc32_update(crc, d, piece);
    at += int64_t(piece);
  }
  found.Length = end;
  found.Grade = ~crc == le32(h + 28) ? kCarveChecked : kCarveTruncated;
  return true;
}

// Groups by their braces, escaped braces and binary runs skipped, to the brace that closes the first.
bool FindRtfEnd(CarveInput& in, CarveFind& found) {
  // A control word, a group or a space follows the version.
  const uint8_t* after = in.at(6, 1);
  if (!after || !std::strchr("\\{ \r\n", *after) || *after == 0) return false;
  int64_t depth = 0, pos = 0;
  for (;;) {
    const uint8_t* p = nullptr;
    const size_t n = in.view(pos, p);
    if (n == 0) return pos > 6 && TruncatedAt(found, pos);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t c = p[i];
      if (c == '\\') {
        // An escaped character, or \binN whose N bytes are data.
        const uint8_t* e = in.at(pos + int64_t(i) + 1, 4);
        if (e && std::memcmp(e, "bin", 3) == 0 && e[3] >= '0' && e[3] <= '9') {
          int64_t count = 0, at = pos + int64_t(i) + 4;
          for (const uint8_t* d; (d = in.at(at, 1)) && *d >= '0' && *d <= '9' && count < (int64_t{1} << 40); ++at)
            count = count * 10 + (*d - '0');
          if (const uint8_t* d = in.at(at, 1); d && *d == ' ') ++at;
          pos = at + count;
        } else {
          pos += int64_t(i) + 2;
        }
        break;
      }
      // RTF is 7-bit text: anything else is no longer the document.
      if (c >= 0x80 || (c < 0x20 && c != '\r' && c != '\n' && c != '\t')) return TruncatedAt(found, pos + int64_t(i));
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) {
        found.Length = pos + int64_t(i) + 1;
        // The line end a writer puts after the last brace belongs to the file.
        for (const char eol : {'\r', '\n'})
          if (const uint8_t* e = in.at(found.Length, 1); e && *e == uint8_t(eol)) ++found.Length;
        found.Grade = kCarveEnded;
        return true;
      }
      if (i + 1 == n) pos += int64_t(n);
    }
  }
}

}  // namespace vestrel
