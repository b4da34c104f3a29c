// End-finders of the document and archive formats.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/little_endian.h"
#include "carve/carve_formats.h"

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
  for (int64_t from = 30;;) {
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
  // No end: the local entries that state their sizes, one after the other.
  int64_t pos = 0;
  for (;;) {
    const uint8_t* l = in.at(pos, 30);
    if (!l || std::memcmp(l, "PK\3\4", 4) != 0 || (le16(l + 6) & 0x08)) break;
    const int64_t next = pos + 30 + le16(l + 26) + le16(l + 28) + int64_t{le32(l + 18)};
    if (next > in.limit()) break;
    pos = next;
  }
  if (pos == 0) return false;
  found.Length = pos;
  found.Grade = kCarveTruncated;
  found.Type = kind.type;
  return true;
}

// The last %%EOF within the document's reach: after each one, an update may follow until a sector begins
// another file; complete when the startxref before it points at a cross-reference table or stream.
bool FindPdfEnd(CarveInput& in, CarveFind& found) {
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

}  // namespace vestrel
