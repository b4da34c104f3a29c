/*
 * Gives the tests their scratch directories, fixtures, reference listings and faulty devices. The
 * openers wrap the device that another opener returns, so code under test opens volumes as usual
 * while reads fail, stop working or trigger a callback. Files made by the helpers go below one
 * root directory per process, which is created at first use and removed when the process ends
 * normally. The parsers turn the fixtures' tables and the output of fls into rows to compare with
 * a scan.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "base/utf8_path.h"

namespace vestrel::test {

namespace fs = std::filesystem;

// Only a whole, exact line counts; a part of one does not match.
bool RecordingHost::logged(const std::string& line) const {
  for (const std::string& l : Log)
    if (l == line) return true;
  return false;
}

namespace {

struct TempRoot {
  fs::path path;
  TempRoot() {
#ifdef _WIN32
    path = fs::temp_directory_path() / ("vestrel-test-" + std::to_string(::GetCurrentProcessId()));
    // Process ids are reused, so a directory of this name may remain from an earlier run.
    fs::remove_all(path);
    fs::create_directories(path);
#else
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/vestrel-test-XXXXXX";
    path = ::mkdtemp(tmpl);
#endif
  }
  ~TempRoot() {
    // With an error code remove_all reports failure instead of throwing, and an exception leaving
    // a destructor would end the process.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

fs::path temp_root() {
  // Built on the first call and destroyed at normal exit, so each later call gets the same
  // directory.
  static TempRoot root;
  return root.path;
}

}  // namespace

// One bad byte fails the whole read. Ranges are half open: with a bad range at 1024, a read of 512
// bytes at 512 ends just before it and passes, while one of 513 bytes fails.
int64_t FailingDevice::read(void* dest, size_t count, int64_t offset) {
  ++Reads;
  error_ = 0;
  if (Gone) error_ = ENODEV;
  for (const ByteRange& b : bad_)
    if (offset < b.Offset + b.Length && b.Offset < offset + static_cast<int64_t>(count)) error_ = EIO;
  // Adds 1 for a failure made here; errors of the inner device are not counted.
  FailedReads += error_ != 0;
  return error_ ? -1 : inner_->read(dest, count, offset);
}

// Copies only up to the first bad byte, so the caller gets a short count and meets the error on
// its next attempt. With a bad range at 9216, a copy of 4096 bytes at 8192 is cut to 1024. A copy
// that starts inside a bad range returns -1, as does each copy when no counter is set.
int64_t FailingDevice::copy_to(int out_fd, size_t count, int64_t offset) {
  if (!KernelCopies || Gone) return -1;
  int64_t good = static_cast<int64_t>(count);
  // Each hit can only shorten the good part, so the ranges may come in any order and may overlap.
  for (const ByteRange& b : bad_)
    if (offset < b.Offset + b.Length && b.Offset < offset + good) good = std::max<int64_t>(b.Offset - offset, 0);
  const int64_t copied = good > 0 ? inner_->copy_to(out_fd, static_cast<size_t>(good), offset) : -1;
  if (copied > 0) ++*KernelCopies;
  return copied;
}

// The opener holds its own copy of the ranges but only the pointer to the counter, which must
// outlive the devices. A failed open passes on null and the error code unchanged.
DeviceOpener failing_opener(std::vector<ByteRange> bad, int* kernel_copies) {
  return [bad, kernel_copies](const VolumeSource& source, Access access, int& error) -> std::unique_ptr<Device> {
    auto inner = open_file_device(source, access, error);
    if (!inner) return nullptr;
    auto device = std::make_unique<FailingDevice>(std::move(inner), bad);
    device->KernelCopies = kernel_copies;
    return device;
  };
}

namespace {

// Lets a fixed number of reads through, then fails each later one with the given error. With two
// good reads the third returns -1 without reaching the inner device. Writes and the size still
// work after that.
class DyingDevice : public Device {
 public:
  DyingDevice(std::unique_ptr<Device> inner, std::shared_ptr<int> reads_left, int error)
      : inner_(std::move(inner)), reads_left_(std::move(reads_left)), error_(error) {}
  int64_t read(void* dest, size_t count, int64_t offset) override {
    if (*reads_left_ <= 0) return -1;
    --*reads_left_;
    return inner_->read(dest, count, offset);
  }
  int64_t write(const void* data, size_t count, int64_t offset) override { return inner_->write(data, count, offset); }
  int64_t size() const override { return inner_->size(); }
  int last_error() const override { return *reads_left_ <= 0 ? error_ : 0; }

 private:
  std::unique_ptr<Device> inner_;
  // Shared with the opener, so reads through several devices draw on one count.
  std::shared_ptr<int> reads_left_;
  int error_;
};

class WatchedDevice : public Device {
 public:
  WatchedDevice(std::unique_ptr<Device> inner, std::function<void()> on_read)
      : inner_(std::move(inner)), on_read_(std::move(on_read)) {}
  int64_t read(void* dest, size_t count, int64_t offset) override {
    // Runs before the data is fetched and on the reading thread, so a test can change something at
    // a known point of the work.
    on_read_();
    return inner_->read(dest, count, offset);
  }
  int64_t write(const void* data, size_t count, int64_t offset) override { return inner_->write(data, count, offset); }
  int64_t size() const override { return inner_->size(); }
  int last_error() const override { return inner_->last_error(); }

 private:
  std::unique_ptr<Device> inner_;
  std::function<void()> on_read_;
};

}  // namespace

DeviceOpener dying_opener(int good_reads, int error) {
  // Made once per opener and not per open: closing and opening the volume again does not bring the
  // device back.
  auto reads_left = std::make_shared<int>(good_reads);
  return [reads_left, error](const VolumeSource& source, Access access, int& open_error) -> std::unique_ptr<Device> {
    auto inner = open_file_device(source, access, open_error);
    if (!inner) return nullptr;
    return std::make_unique<DyingDevice>(std::move(inner), reads_left, error);
  };
}

// Takes the opener to wrap, so watching can be combined with failing or dying devices.
DeviceOpener watched_opener(DeviceOpener real, std::function<void()> on_read) {
  return [real, on_read](const VolumeSource& source, Access access, int& error) -> std::unique_ptr<Device> {
    auto inner = real(source, access, error);
    if (!inner) return nullptr;
    return std::make_unique<WatchedDevice>(std::move(inner), on_read);
  };
}

// The counter never goes back, so each call in a process gets a fresh directory.
std::string temp_dir() {
  static int counter = 0;
  fs::path dir = temp_root() / ("d" + std::to_string(++counter));
  fs::create_directories(dir);
  return dir.string();
}

std::string fixture_path(const std::string& file) { return std::string(VESTREL_FIXTURES_DIR) + "/" + file; }

std::string native_path(const std::string& dir, const std::string& relative) {
  // Leading slashes must go, because joining a path with an absolute one drops the directory.
  // "/a/b.txt" below dir becomes dir/a/b.txt; an empty or all-slash name gives dir itself.
  const size_t start = relative.find_first_not_of('/');
  if (start == std::string::npos) return dir;
  return utf8_string(utf8_path(dir) / utf8_path(relative.substr(start)).make_preferred());
}

// Unpacks a new copy on each call, so a test may write to its image without changing the fixture.
// A missing fixture is recorded as a failure and gives an empty path, but the test runs on.
std::string fixture_copy(const std::string& name) {
  std::string gz = fixture_path(name + ".img.gz");
  gzFile in = gzopen(gz.c_str(), "rb");
  if (!in) {
    ADD_FAILURE() << "missing fixture " << gz << " (run tools/make_fixtures.sh)";
    return {};
  }
  std::string out_path = temp_dir() + "/" + name + ".img";
  std::ofstream out(out_path, std::ios::binary);
  std::vector<char> buf(1 << 20);
  int n;
  while ((n = gzread(in, buf.data(), static_cast<unsigned>(buf.size()))) > 0) out.write(buf.data(), n);
  gzclose(in);
  return out_path;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(utf8_path(path), std::ios::binary | std::ios::ate);
  // The file was opened at its end, so the position is its size; it must be read before seeking
  // back. A file that cannot be opened gives an empty vector, just like an empty file.
  std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Opening for output empties an existing file first, so the bytes given become its whole content.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(utf8_path(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string sha256_hex(const std::vector<uint8_t>& data) {
  static const uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98,
      0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
      0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8,
      0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
      0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
      0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
      0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::vector<uint8_t> m(data);
  uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  // SHA-256 padding: a 1 bit, zeros up to 56 modulo 64, then the length in bits as eight
  // big-endian bytes. Three bytes of data become one block of 64; sixty bytes no longer leave room
  // for the length and take two.
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<uint8_t>(bits >> (i * 8)));
  auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (size_t off = 0; off < m.size(); off += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = (m[off + 4 * i] << 24) | (m[off + 4 * i + 1] << 16) | (m[off + 4 * i + 2] << 8) | m[off + 4 * i + 3];
    // Stretches the block's 16 words to the 64 that the rounds use, each from four earlier ones.
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
  }
  char out[65];
  // Each call writes eight digits and a zero byte that the next call overwrites; the last one
  // lands in out[64], hence 65 bytes.
  for (int i = 0; i < 8; ++i) std::snprintf(out + i * 8, 9, "%08x", h[i]);
  return std::string(out, 64);
}

// The commas around both sides make only whole flags match, so "del" is not found in "deleted".
bool TruthRow::has_flag(const std::string& f) const { return ("," + Flags + ",").find("," + f + ",") != std::string::npos; }

std::vector<TruthRow> read_truth(const std::string& image) {
  std::ifstream in(fixture_path(image + ".truth.tsv"));
  std::vector<TruthRow> rows;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The first line that is neither empty nor a remark holds the column titles.
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    // Splitting yields no column after a final tab, so short rows are filled with empty texts
    // before all nine are read.
    cols.resize(9);
    TruthRow r{cols[0], cols[1], cols[2], cols[3], cols[4].empty() ? 0 : std::stoll(cols[4]), cols[5], cols[6],
               cols[7], cols[8]};
    rows.push_back(std::move(r));
  }
  EXPECT_FALSE(rows.empty()) << "no ground truth for " << image;
  return rows;
}

std::string run_command(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  // A command that could not be started gives the same empty text as one that printed nothing.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

int system_exit_code(int status) {
#ifdef _WIN32
  return status;
#else
  // POSIX packs the exit code into a wait status, which has to be unpacked; a process ended by a
  // signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

std::vector<FlsFile> fls_deleted_files(const std::string& listing) {
  std::ifstream in(fixture_path(listing + ".fls.txt"));
  std::vector<FlsFile> files;
  std::string line;
  while (std::getline(in, line)) {
    // The star marks a deleted entry and r/r a regular file. The prefix is six characters long, so
    // "r/r * 40-128-1:\tDocs/a.txt" gives "40-128-1" and "Docs/a.txt".
    if (line.rfind("r/r * ", 0) != 0) continue;
    const size_t colon = line.find(":\t");
    files.push_back({line.substr(6, colon - 6), line.substr(colon + 2)});
  }
  return files;
}

std::vector<std::pair<std::string, std::string>> fls_listing(const std::string& image, int64_t sector_offset) {
  std::vector<std::pair<std::string, std::string>> lines;
  // Error output is merged in, so messages from fls appear among the lines too.
  std::istringstream out(run_command("fls -r -p -o " + std::to_string(sector_offset) + " '" + image + "' 2>&1"));
  std::string line;
  while (std::getline(out, line)) {
    const size_t colon = line.find(":\t");
    // Searching back from the colon skips spaces in the file name: "r/r * 40:\ta b.txt" gives
    // "40". A line without the colon and tab is keyed by its whole text.
    const size_t start = line.rfind(' ', colon);
    lines.emplace_back(colon == std::string::npos ? line : line.substr(start + 1, colon - start - 1), line);
  }
  return lines;
}

// The hook keeps references to host and stop, so both must outlive its use. It sets stop at the
// first pump that sees progress above zero, which places the stop inside the work and not before
// it.
void stop_once_progress_moves(RecordingHost& host, std::atomic<bool>& stop) {
  host.OnPump = [&host, &stop] {
    if (host.ProgressPosition > 0) stop = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace vestrel::test
