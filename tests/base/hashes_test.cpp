// SHA-256 and MD5 against the published test vectors, fed whole and in uneven pieces.
#include <gtest/gtest.h>

#include <string>

#include "base/md5.h"
#include "base/sha256.h"

namespace vestrel {
namespace {

// Works with a hash type that has update(data, size) and hex(). The piece must be at least 1, or
// the loop would not advance.
template <typename Hash>
std::string digest(const std::string& text, size_t piece) {
  Hash h;
  // The last piece is whatever remains: 80 bytes in pieces of 63 go in as 63 and 17. An empty text
  // never reaches update, so its digest is that of a fresh object.
  for (size_t at = 0; at < text.size(); at += piece) h.update(text.data() + at, std::min(piece, text.size() - at));
  return h.hex();
}

TEST(Hashes, PublishedVectors) {
  struct Case {
    std::string Text, Sha256, Md5;
  };
  const std::string million(1000000, 'a');
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "900150983cd24fb0d6963f7d28e17f72"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", "8215ef0796a20bcaaae116d3876c664a"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "f371bc4a311f2b009eef952dd83ca80e2b60026c8e935592d0f9c308453c813e", "57edf4a22be3c955ac49da2e2107b67a"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const Case& c : cases) {
    // Cut to 20 characters so that a failure does not print the million letters.
    SCOPED_TRACE(c.Text.substr(0, 20));
    // Both hashes work on 64-byte blocks: 1 and 63 leave blocks partly filled between calls, 64
    // fits exactly, 1000 spans several with a rest, and size + 1 feeds the text in one call.
    for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{1000}, c.Text.size() + 1}) {
      EXPECT_EQ(digest<Sha256>(c.Text, piece), c.Sha256) << piece;
      EXPECT_EQ(digest<Md5>(c.Text, piece), c.Md5) << piece;
    }
  }
}

}  // namespace
}  // namespace vestrel
