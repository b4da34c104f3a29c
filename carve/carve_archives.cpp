// End-finders of compressed files and programs.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/little_endian.h"
#include "carve/carve_formats.h"
#include "carve/checksums.h"

namespace vestrel {

namespace {

// Reads a deflate stream bit by bit from the input, as puff-style decoders do.
class BitInput {
 public:
  BitInput(CarveInput& in, int64_t pos) : in_(in), pos_(pos) {}

  // false once the input ends.
  bool Bits(int need, uint32_t& value) {
    // New bytes go in above the bits still held, so the lowest bit of each byte comes out first.
    // Loading stops once need is met, which leaves at most 7 bits over; the reads made here ask
    // for 16 at most, so the buffer cannot overflow. A need of 0 gives 0 without touching the
    // input.
    while (count_ < need) {
      const uint8_t* b = in_.at(pos_, 1);
      if (!b) return false;
      ++pos_;
      buffer_ |= uint32_t{*b} << count_;
      count_ += 8;
    }
    value = buffer_ & ((uint64_t{1} << need) - 1);
    buffer_ >>= need;
    count_ -= need;
    return true;
  }
  // The bits dropped are the rest of the byte before pos_, so pos_ itself stays put.
  void AlignToByte() { buffer_ = 0, count_ = 0; }
  int64_t pos() const { return pos_; }
  void Skip(int64_t bytes) { pos_ += bytes; }

 private:
  CarveInput& in_;
  int64_t pos_;
  uint32_t buffer_ = 0;
  int count_ = 0;
};

// A canonical code: count[n] is how many symbols have codes of n bits, and symbol lists them by
// code length, then by value. The codes are not stored, since Decode derives them from the counts.
struct Huffman {
  std::array<uint16_t, 16> count{};
  std::array<uint16_t, 288> symbol{};
};

// Builds the code from code lengths: false when it is over-subscribed.
bool Build(Huffman& h, const uint8_t* lengths, int n) {
  h.count.fill(0);
  for (int i = 0; i < n; ++i) ++h.count[lengths[i]];
  // No symbol has a code, as for the distances of a block with literals alone; Decode then gives
  // -1 if one is asked for.
  if (h.count[0] == n) return true;
  int left = 1;
  for (int len = 1; len < 16; ++len) {
    // left is the number of codes still free at this length. Lengths 2, 1, 3, 3 give 1, 1, 0;
    // lengths 1, 1, 1 give -1 and fail. A remainder above 0 passes, which the fixed distance code
    // needs, as it fills 30 of 32 codes.
    left = left * 2 - h.count[len];
    if (left < 0) return false;
  }
  std::array<uint16_t, 16> offs{};
  for (int len = 1; len < 15; ++len) offs[len + 1] = uint16_t(offs[len] + h.count[len]);
  for (int i = 0; i < n; ++i)
    if (lengths[i] != 0) h.symbol[offs[lengths[i]]++] = uint16_t(i);
  return true;
}

// The next symbol: -1 at the input's end or for a code the table lacks.
int Decode(BitInput& bits, const Huffman& h) {
  // first is the lowest code of the current length and index the place of its symbol. With lengths
  // 2, 1, 3, 3 the symbols are stored as 1, 0, 2, 3; the bits 1, 1, 0 pass length 1 (code 1, first
  // 0) and length 2 (code 3, first 2), then match at length 3 with code 6 and first 6, giving
  // symbol[2], which is 2.
  int code = 0, first = 0, index = 0;
  for (int len = 1; len < 16; ++len) {
    uint32_t bit;
    if (!bits.Bits(1, bit)) return -1;
    code |= int(bit);
    const int count = h.count[len];
    if (code - count < first) return h.symbol[index + (code - first)];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

// Inflates a deflate stream, keeping only the last 32 KiB it gives and their CRC: false when it is broken
// or cut short.
class Inflater {
 public:
  explicit Inflater(BitInput& bits) : bits_(bits), window_(32768) {}

  bool Run() {
    for (uint32_t last = 0; !last;) {
      uint32_t type;
      if (!bits_.Bits(1, last) || !bits_.Bits(2, type)) return false;
      const bool ok = type == 0 ? Stored() : type == 1 ? Fixed() : type == 2 ? Dynamic() : false;
      if (!ok) return false;
    }
    return true;
  }
  uint32_t crc() const { return ~crc_; }
  uint64_t size() const { return size_; }

 private:
  void Put(uint8_t b) {
    // The low 15 bits of the running size are the slot, so after 32768 bytes the oldest is
    // overwritten.
    window_[size_ & 32767] = b;
    ++size_;
    crc_ = crc32_update(crc_, &b, 1);
  }

  bool Stored() {
    bits_.AlignToByte();
    uint32_t len, nlen;
    if (!bits_.Bits(16, len) || !bits_.Bits(16, nlen) || (len ^ 0xFFFF) != nlen) return false;
    for (uint32_t i = 0; i < len; ++i) {
      uint32_t b;
      if (!bits_.Bits(8, b)) return false;
      Put(uint8_t(b));
    }
    return true;
  }

  bool Codes(const Huffman& lengths, const Huffman& distances) {
    static constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      const int symbol = Decode(bits_, lengths);
      if (symbol < 0) return false;
      if (symbol < 256) {
        Put(uint8_t(symbol));
        continue;
      }
      if (symbol == 256) return true;
      const int l = symbol - 257;
      if (l >= 29) return false;
      uint32_t extra;
      if (!bits_.Bits(kLengthExtra[l], extra)) return false;
      const uint32_t len = kLengthBase[l] + extra;
      const int d = Decode(bits_, distances);
      if (d < 0 || d >= 30 || !bits_.Bits(kDistExtra[d], extra)) return false;
      const uint64_t dist = kDistBase[d] + extra;
      if (dist > size_ || dist > 32768) return false;
      // size_ grows with each Put, so the source moves along and may run into bytes this copy has
      // just written: after "ab", a distance of 2 and a length of 5 add "ababa".
      for (uint32_t i = 0; i < len; ++i) Put(window_[(size_ - dist) & 32767]);
    }
  }

  bool Fixed() {
    uint8_t lengths[320];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    std::fill(lengths + 288, lengths + 320, 5);
    Huffman l, d;
    return Build(l, lengths, 288) && Build(d, lengths + 288, 30) && Codes(l, d);
  }

  bool Dynamic() {
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint32_t nlen, ndist, ncode;
    if (!bits_.Bits(5, nlen) || !bits_.Bits(5, ndist) || !bits_.Bits(4, ncode)) return false;
    nlen += 257, ndist += 1, ncode += 4;
    if (nlen > 286 || ndist > 30) return false;
    // Holds the lengths of the 19 code-length symbols first, those not sent staying 0. Once code
    // is built, the loop below overwrites them with the literal and distance lengths, at most 286
    // + 30 entries.
    uint8_t lengths[320] = {};
    for (uint32_t i = 0; i < ncode; ++i) {
      uint32_t v;
      if (!bits_.Bits(3, v)) return false;
      lengths[kOrder[i]] = uint8_t(v);
    }
    Huffman code;
    if (!Build(code, lengths, 19)) return false;
    // Both sets of lengths form one run, so a repeat may cross from the literals into the
    // distances. Symbol 16 repeats the previous length 3 to 6 times; 17 and 18 write 3 to 10 and
    // 11 to 138 zeros.
    for (uint32_t i = 0; i < nlen + ndist;) {
      const int symbol = Decode(bits_, code);
      if (symbol < 0) return false;
      if (symbol < 16) {
        lengths[i++] = uint8_t(symbol);
        continue;
      }
      uint32_t repeat, value = 0;
      if (symbol == 16) {
        if (i == 0 || !bits_.Bits(2, repeat)) return false;
        value = lengths[i - 1], repeat += 3;
      } else if (symbol == 17) {
        if (!bits_.Bits(3, repeat)) return false;
        repeat += 3;
      } else {
        if (!bits_.Bits(7, repeat)) return false;
        repeat += 11;
      }
      if (i + repeat > nlen + ndist) return false;
      while (repeat--) lengths[i++] = uint8_t(value);
    }
    Huffman l, d;
    return Build(l, lengths, int(nlen)) && Build(d, lengths + nlen, int(ndist)) && Codes(l, d);
  }

  BitInput& bits_;
  std::vector<uint8_t> window_;
  uint64_t size_ = 0;
  uint32_t crc_ = 0xFFFFFFFFu;
};

}  // namespace

// The header with its optional fields, the deflate stream inflated to its last block, then the trailer:
// the CRC and size of what it inflated to must be the ones stored.
bool FindGzipEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* h = in.at(0, 10);
  // Flags, extra flags and the system a writer sets.
  if (!h || (h[3] & 0xE0) || (h[8] != 0 && h[8] != 2 && h[8] != 4) || (h[9] > 13 && h[9] != 255)) return false;
  int64_t pos = 10;
  if (h[3] & 0x04) {
    const uint8_t* x = in.at(pos, 2);
    if (!x) return false;
    pos += 2 + le16(x);
  }
  // The name, then the comment, each up to its zero byte, which the ++pos after the loop skips.
  for (const uint8_t flag : {uint8_t(0x08), uint8_t(0x10)}) {
    if (!(h[3] & flag)) continue;
    for (const uint8_t* c; (c = in.at(pos, 1)) && *c != 0 && pos < 65536; ++pos) {}
    ++pos;
  }
  if (h[3] & 0x02) pos += 2;
  BitInput bits(in, pos);
  Inflater inflater(bits);
  const bool whole = inflater.Run();
  // The reader holds back less than a whole byte, so pos() is already the first byte after the
  // stream, where the 8-byte trailer begins.
  const int64_t end = bits.pos() + 8;
  const uint8_t* trailer = whole ? in.at(bits.pos(), 8) : nullptr;
  if (!trailer) return inflater.size() > 0 && TruncatedAt(found, std::min(bits.pos(), in.limit()));
  // The trailer stores the size modulo 2^32, hence the cast.
  if (le32(trailer) != inflater.crc() || le32(trailer + 4) != uint32_t(inflater.size())) return TruncatedAt(found, end);
  found.Length = end;
  found.Grade = kCarveChecked;
  return true;
}

// The headers and every section's raw data, with the signature that the security directory places after
// them; data appended past all of these is not known to the file.
bool FindPeEnd(CarveInput& in, CarveFind& found) {
  const uint8_t* dos = in.at(0, 64);
  if (!dos) return false;
  const uint32_t pe_at = le32(dos + 0x3C);
  if (pe_at < 64 || pe_at > 4096) return false;
  const uint8_t* pe = in.at(pe_at, 24);
  if (!pe || std::memcmp(pe, "PE\0\0", 4) != 0) return false;
  const uint16_t sections = le16(pe + 6), optional_bytes = le16(pe + 20), flags = le16(pe + 22);
  if (sections == 0 || sections > 96 || optional_bytes < 96) return false;
  const uint8_t* opt = in.at(pe_at + 24, optional_bytes);
  if (!opt) return false;
  const uint16_t magic = le16(opt);
  if (magic != 0x10B && magic != 0x20B) return false;
  int64_t end = le32(opt + 60);  // the size of the headers
  const uint32_t directories_at = magic == 0x10B ? 96 : 112;
  // The fifth directory, 32 bytes in, is read only if the header is long enough and states more
  // than four. Its address is a file offset, not a memory address as in the other directories, so
  // it can be compared with end.
  if (optional_bytes >= directories_at + 5 * 8 && le32(opt + directories_at - 4) > 4) {
    const uint32_t at = le32(opt + directories_at + 32), size = le32(opt + directories_at + 36);
    if (at != 0) end = std::max<int64_t>(end, int64_t{at} + size);
  }
  // A COFF symbol table, and the string table after it that its first four bytes size.
  if (const uint32_t symbols_at = le32(pe + 12), symbols = le32(pe + 16); symbols_at != 0 && symbols < (1u << 24)) {
    const int64_t strings = int64_t{symbols_at} + int64_t{symbols} * 18;
    const uint8_t* size = in.at(strings, 4);
    end = std::max<int64_t>(end, strings + (size ? le32(size) : 0));
  }
  const uint8_t* table = in.at(pe_at + 24 + optional_bytes, size_t(sections) * 40);
  if (!table) return false;
  for (uint16_t i = 0; i < sections; ++i) {
    const uint32_t size = le32(table + i * 40 + 16), at = le32(table + i * 40 + 20);
    // Sections may lie in any order, so the furthest end counts: 512 bytes at 1024 reach 1536. A
    // section without raw data adds nothing, whatever its offset says.
    if (size != 0) end = std::max<int64_t>(end, int64_t{at} + size);
  }
  found.Type = (flags & 0x2000) ? "dll" : "exe";
  if (end > in.limit()) return TruncatedAt(found, in.limit());
  found.Length = end;
  // No checksum is compared here, so the grade is kCarveEnded and not kCarveChecked.
  found.Grade = kCarveEnded;
  return true;
}

}  // namespace vestrel
