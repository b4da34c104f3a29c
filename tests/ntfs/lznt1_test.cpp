/*
 * Checks the LZNT1 decompressor in two ways: on small streams assembled here byte by byte, and on
 * compressed clusters taken from an NTFS image. For the handmade streams, token() packs a
 * back-reference, chunk() puts the header before the data, and decompress() runs the result into a
 * prefilled buffer. The image test instead compares each compressed unit with the plain file
 * contents that icat prints.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ntfs/lznt1.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes chunk(bool compressed, const Bytes& data) {
  // The low 12 bits hold the data size less one and the top bit marks compression, so 3 compressed
  // bytes give 0xB002, stored as 02 B0. Data must be 1 to 4096 bytes long, as an empty chunk would
  // wrap the size.
  const uint16_t header = static_cast<uint16_t>((compressed ? 0xB000 : 0x3000) | (data.size() - 1));
  Bytes out(2 + data.size());
  out[0] = static_cast<uint8_t>(header);
  out[1] = static_cast<uint8_t>(header >> 8);
  std::copy(data.begin(), data.end(), out.begin() + 2);
  return out;
}

Bytes decompress(const Bytes& in, size_t out_size, bool& ok) {
  // The 0xEE fill makes sure that zeros found later were written by the decompressor.
  Bytes out(out_size, 0xEE);
  ok = Lznt1Decompress(in.data(), in.size(), out.data(), out.size());
  return out;
}

// Length bits of a back-reference at position pos (bytes already decompressed in the chunk).
unsigned length_bits(size_t pos) {
  // Up to position 16 the length keeps 12 bits; 17 leaves 11 and 33 leaves 10, down to 4 from 2049
  // on. The position must be at least 1, since pos - 1 would wrap at 0.
  unsigned bits = 12;
  for (size_t at = pos - 1; at >= 0x10; at >>= 1) --bits;
  return bits;
}

// Distance less one sits above the length bits, length less 3 in them: token(1, 2, 3) is 0x1000. A
// length over (1 << bits) + 2 would spill into the distance.
uint16_t token(size_t pos, size_t back, size_t length) {
  return static_cast<uint16_t>((back - 1) << length_bits(pos) | (length - 3));
}

TEST(Lznt1, UncompressedChunkIsCopiedAndRestIsZero) {
  Bytes data(4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  bool ok = false;
  Bytes out = decompress(chunk(false, data), 8192, ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
  EXPECT_EQ(Bytes(4096, 0), Bytes(out.begin() + 4096, out.end()));
}

// Every displacement width: a literal run up to pos, then a reference reaching back to byte 0.
TEST(Lznt1, BackReferencesAtEveryDisplacementWidth) {
  // Pairs such as 16 and 17 sit on both sides of a change in width.
  for (size_t pos : {1u, 16u, 17u, 32u, 33u, 64u, 65u, 128u, 129u, 256u, 257u, 512u, 513u, 1024u, 1025u, 2048u,
                     2049u, 3000u}) {
    SCOPED_TRACE(pos);
    Bytes expected;
    for (size_t i = 0; i < pos; ++i) expected.push_back(static_cast<uint8_t>('a' + i % 23 + i / 23 % 3));
    // The longest length that the token can hold, but no more than pos where that is at least 3:
    // position 3000 has 4 length bits and gives 18. Position 1 is raised to 3, so its reference
    // overlaps its own output.
    const size_t length = std::clamp<size_t>(std::min<size_t>(pos, (1u << length_bits(pos)) + 2), 3, 4096 - pos);
    // Tokens: pos literals, then one reference; every 8 tokens share a flag byte.
    std::vector<Bytes> tokens;
    for (size_t i = 0; i < pos; ++i) tokens.push_back({expected[i]});
    const uint16_t t = token(pos, pos, length);
    tokens.push_back({static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8)});
    Bytes stream;
    for (size_t g = 0; g < tokens.size(); g += 8) {
      uint8_t flags = 0;
      // Bit 0 belongs to the group's first token, and a set bit marks a two-byte reference. With
      // pos 1 the single flag byte is 0x02.
      for (size_t k = g; k < std::min(tokens.size(), g + 8); ++k)
        if (tokens[k].size() == 2) flags |= static_cast<uint8_t>(1u << (k - g));
      stream.push_back(flags);
      for (size_t k = g; k < std::min(tokens.size(), g + 8); ++k)
        stream.insert(stream.end(), tokens[k].begin(), tokens[k].end());
    }
    // The reference starts at byte 0, and growing the vector while reading it lets k run past pos,
    // as an overlapping copy does.
    for (size_t k = 0; k < length; ++k) expected.push_back(expected[k]);
    bool ok = false;
    Bytes out = decompress(chunk(true, stream), 4096, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
  }
}

TEST(Lznt1, OverlappingReferenceRepeatsAByte) {
  // One literal and a reference of length 10 at distance 1 make 11 bytes.
  const uint16_t t = token(1, 1, 10);
  bool ok = false;
  Bytes out = decompress(chunk(true, {0x02, 'x', static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8)}), 16, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Bytes(11, 'x'), Bytes(out.begin(), out.begin() + 11));
}

// Corrupt streams never read or write outside their buffers and leave the unit all zeros.
TEST(Lznt1, CorruptStreamsGiveZeros) {
  // Distance 2 when only one byte has been produced.
  const uint16_t far = token(1, 2, 3);
  // The first header, 0xB0FF, claims 256 data bytes while two follow. In the half token, flag 0x02
  // calls for two bytes and one is left.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"chunk longer than input", Bytes{0xFF, 0xB0, 0x00, 'a'}},
      {"reference before start", chunk(true, {0x02, 'a', static_cast<uint8_t>(far), static_cast<uint8_t>(far >> 8)})},
      {"reference as first token", chunk(true, {0x01, 0x00, 0x00})},
      {"token cut in half", chunk(true, {0x02, 'a', 0x05})},
      {"raw chunk larger than output", chunk(false, Bytes(64, 'z'))},
  };
  for (const auto& [what, stream] : cases) {
    SCOPED_TRACE(what);
    bool ok = true;
    Bytes out = decompress(stream, 32, ok);
    EXPECT_FALSE(ok);
    // Bytes decoded before the error, such as the leading 'a', must be cleared as well.
    EXPECT_EQ(Bytes(32, 0), out);
  }
}

// Each chunk stands for 4096 bytes of output however little it holds, so the second one starts at
// 4096 and not at 10.
TEST(Lznt1, ShortChunkLeavesZerosBeforeTheNext) {
  Bytes stream = chunk(false, Bytes(10, 'a'));
  Bytes second = chunk(false, Bytes(5, 'b'));
  stream.insert(stream.end(), second.begin(), second.end());
  bool ok = false;
  Bytes out = decompress(stream, 8192, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Bytes(10, 'a'), Bytes(out.begin(), out.begin() + 10));
  EXPECT_EQ(Bytes(4086, 0), Bytes(out.begin() + 10, out.begin() + 4096));
  EXPECT_EQ(Bytes(5, 'b'), Bytes(out.begin() + 4096, out.begin() + 4101));
}

}  // namespace
}  // namespace vestrel

namespace vestrel::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The units of a file compressed by ntfs-3g: each unit's stored clusters decompress to icat's bytes.
TEST(Lznt1, UnitsWrittenByNtfs3g) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string image = fixture_copy("ntfs");
  int64_t record = -1;
  for (const TruthRow& row : read_truth("ntfs"))
    if (row.Name == "kept compressed.txt") record = std::stoll(row.Inode);
  ASSERT_GE(record, 0);
  const std::vector<int64_t> clusters = data_clusters(image, record, true);
  const std::string plain = run_command("icat '" + image + "' " + std::to_string(record));
  const std::vector<uint8_t> volume = read_file(image);
  constexpr size_t kUnit = 16, kCluster = 4096;
  int compressed_units = 0;
  for (size_t u = 0; u * kUnit < clusters.size(); ++u) {
    Bytes stored;
    // A unit's stored clusters end at its first 0 entry.
    for (size_t k = u * kUnit; k < std::min(clusters.size(), (u + 1) * kUnit) && clusters[k] != 0; ++k)
      stored.insert(stored.end(), volume.begin() + clusters[k] * kCluster, volume.begin() + (clusters[k] + 1) * kCluster);
    if (stored.size() == kUnit * kCluster || stored.empty()) continue;  // stored raw, or all zeros
    SCOPED_TRACE(u);
    Bytes out(kUnit * kCluster);
    ASSERT_TRUE(Lznt1Decompress(stored.data(), stored.size(), out.data(), out.size()));
    // The last unit may reach past the file's end: with 100000 bytes, unit 1 compares 100000 -
    // 65536 = 34464.
    const size_t n = std::min(out.size(), plain.size() - u * out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, plain.begin() + u * out.size()));
    ++compressed_units;
  }
  // Without this count the test would pass even if each unit had been skipped.
  EXPECT_GE(compressed_units, 3);
}

}  // namespace
}  // namespace vestrel::test
