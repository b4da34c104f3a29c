#pragma once
// The formats carving knows: each one's signature, the most it may take, and the routine that finds where
// a file of it ends by walking its own structure.
#include <cstdint>
#include <span>
#include <string_view>

#include "carve/carve_input.h"
#include "store/found_files.h"

namespace vestrel {

// The status a carved file is listed with, by how much of its structure was checked.
enum CarveGrade : int8_t {
  kCarveChecked = 100,   // every structure to the end was walked and checked (checksums where there are some)
  kCarveEnded = 80,      // its end marker was found, the parts before it not all checked
  kCarveStated = 50,     // the format gives no end: a length its header states, or a bounded one
  kCarveTruncated = 20,  // its structure breaks off or the space ends before the file does
};

struct CarveFind {
  int64_t Length = 0;
  CarveGrade Grade = kCarveTruncated;
  const char* Type = nullptr;  // the extension, where the content says more than the signature
  DateTime Modified = 0.0;     // a date the content holds
};

// Takes the file as cut short at length: true, for an end-finder to return.
inline bool TruncatedAt(CarveFind& found, int64_t length) {
  found.Length = length;
  found.Grade = kCarveTruncated;
  return true;
}

// False when what follows the signature is not a file of the format.
using EndFinder = bool (*)(CarveInput& in, CarveFind& found);

struct CarveFormat {
  const char* Type;          // extension and folder name
  std::string_view Magic;
  uint32_t MagicOffset;      // where the signature lies in the file's first sector
  int64_t MostBytes;         // no file of the format is taken past this
  EndFinder FindEnd;
};

std::span<const CarveFormat> carve_formats();
// Whether the first 16 bytes of a sector hold the signature of a known format.
bool starts_carve_format(const uint8_t* sector);

// The end-finders, one per format.
bool FindJpegEnd(CarveInput& in, CarveFind& found);
bool FindPngEnd(CarveInput& in, CarveFind& found);
bool FindGifEnd(CarveInput& in, CarveFind& found);
bool FindBmpEnd(CarveInput& in, CarveFind& found);
bool FindRiffEnd(CarveInput& in, CarveFind& found);
bool FindZipEnd(CarveInput& in, CarveFind& found);
bool FindPdfEnd(CarveInput& in, CarveFind& found);
bool FindIsoMediaEnd(CarveInput& in, CarveFind& found);
bool FindOggEnd(CarveInput& in, CarveFind& found);
bool FindMp3End(CarveInput& in, CarveFind& found);
bool FindMpegEnd(CarveInput& in, CarveFind& found);
bool FindNetpbmEnd(CarveInput& in, CarveFind& found);
bool FindTiffEnd(CarveInput& in, CarveFind& found);
bool FindPsdEnd(CarveInput& in, CarveFind& found);
bool FindSqliteEnd(CarveInput& in, CarveFind& found);
bool Find7zEnd(CarveInput& in, CarveFind& found);
bool FindRtfEnd(CarveInput& in, CarveFind& found);
bool FindGzipEnd(CarveInput& in, CarveFind& found);
bool FindMatroskaEnd(CarveInput& in, CarveFind& found);
bool FindFlacEnd(CarveInput& in, CarveFind& found);
bool FindPeEnd(CarveInput& in, CarveFind& found);

}  // namespace vestrel
