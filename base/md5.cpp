/*
 * Digests 64-byte blocks into the four words of h_, which carry the state from one block to the
 * next. update hands its bytes to blocks_, which calls block for each full 64. hex has the padding
 * digested the same way before it reads h_, so it must come last.
 */
#include "base/md5.h"

namespace vestrel {

namespace {

constexpr std::array<uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Four shifts for each round of 16 steps, used in turn: step 17 takes entry 1 * 4 + 1 = 5, a shift
// by 9.
constexpr std::array<int, 16> kShift = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// n must lie in 1 to 31, since a shift by 32 is undefined; kShift stays within 4 to 23.
constexpr uint32_t rotl(uint32_t x, int n) { return x << n | x >> (32 - n); }

}  // namespace

Md5::Md5() : h_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::block(const uint8_t* p) {
  uint32_t m[16];
  // Words are built byte by byte, low byte first, so the result does not depend on the machine's
  // byte order.
  for (int i = 0; i < 16; ++i)
    m[i] = p[4 * i] | uint32_t{p[4 * i + 1]} << 8 | uint32_t{p[4 * i + 2]} << 16 | uint32_t{p[4 * i + 3]} << 24;
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    // Each round reads all 16 words once, in an order of its own: step 17 takes word (5 * 17 + 1)
    // % 16 = 6.
    switch (i / 16) {
      case 0: f = (b & c) | (~b & d), g = i; break;
      case 1: f = (d & b) | (~d & c), g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d, g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d), g = (7 * i) % 16; break;
    }
    const uint32_t rotated = rotl(a + f + kSine[size_t(i)] + m[g], kShift[size_t(i / 16 * 4 + i % 4)]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d;
}

void Md5::update(const void* data, size_t count) {
  blocks_.feed(data, count, [this](const uint8_t* p) { block(p); });
}

std::string Md5::hex() {
  blocks_.finish(false, [this](const uint8_t* p) { block(p); });
  uint8_t digest[16];
  // Each word goes out low byte first: 0x67452301 would give 01 23 45 67.
  for (int i = 0; i < 16; ++i) digest[i] = uint8_t(h_[size_t(i / 4)] >> (8 * (i % 4)));
  return hex_text(digest, sizeof digest);
}

}  // namespace vestrel
