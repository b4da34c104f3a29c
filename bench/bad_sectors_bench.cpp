// A scan and a deep scan of an image whose source fails to read many sectors, spread evenly over it, as
// a dying card does: the reads asked of the source, those that failed, and the time.
// Usage: vestrel-bad-sectors-bench IMAGE [BAD_SECTORS=1000] [MS_PER_FAILED_READ=0]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/app_state.h"
#include "engine/commands.h"
#include "engine/drive_list.h"

namespace vestrel {
namespace {

struct Counts {
  std::atomic<long> Reads{0}, Failed{0};
};

// Every sector whose number is a multiple of stride fails, after delay.
class SpreadBadSectors : public Device {
 public:
  SpreadBadSectors(std::unique_ptr<Device> inner, int64_t stride, std::chrono::milliseconds delay, Counts& counts)
      : inner_(std::move(inner)), stride_(stride), delay_(delay), counts_(counts) {}
  int64_t read(void* dest, size_t count, int64_t offset) override {
    ++counts_.Reads;
    const int64_t first = offset / 512, last = (offset + static_cast<int64_t>(count) - 1) / 512;
    // Sector 0 stays readable: the volume is found, and what follows is measured.
    const int64_t bad = first == 0 ? stride_ : (first + stride_ - 1) / stride_ * stride_;
    if (bad <= last) {
      ++counts_.Failed;
      std::this_thread::sleep_for(delay_);
      error_ = 5;  // EIO
      return -1;
    }
    error_ = 0;
    return inner_->read(dest, count, offset);
  }
  int64_t write(const void*, size_t, int64_t) override { return -1; }
  int64_t size() const override { return inner_->size(); }
  int last_error() const override { return error_; }

 private:
  std::unique_ptr<Device> inner_;
  int64_t stride_;
  std::chrono::milliseconds delay_;
  Counts& counts_;
  int error_ = 0;
};

void run(const char* image, int64_t bad_sectors, std::chrono::milliseconds delay, bool deep) {
  QuietHost host;
  AppState state(host);
  state.LanguageBase = kEnglishBase;
  state.ImagePaths = {image};
  state.ListSystemDevices = false;
  get_drives(state);
  if (state.Drives.empty() || state.Drives[0].FileSystem.empty()) {
    std::fprintf(stderr, "%s: no volume to scan\n", image);
    std::exit(1);
  }
  const int64_t stride = std::max<int64_t>(2, state.Drives[0].SourceBytes / 512 / bad_sectors);
  Counts counts;
  state.OpenDevice = [&](const VolumeSource& source, Access access, int& error) -> std::unique_ptr<Device> {
    auto inner = open_file_device(source, access, error);
    if (!inner) return nullptr;
    return std::make_unique<SpreadBadSectors>(std::move(inner), stride, delay, counts);
  };
  state.Drives[0].Selected = 1;
  state.DeepScan = deep;
  const auto started = std::chrono::steady_clock::now();
  start_scan(state);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%-9s %6lld bad sectors  %8ld reads  %7ld failed  %8.2f s  %zu files\n", deep ? "deep scan" : "scan",
              static_cast<long long>(state.Drives[0].SourceBytes / 512 / stride), counts.Reads.load(),
              counts.Failed.load(), seconds, state.Files.size());
}

}  // namespace
}  // namespace vestrel

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [BAD_SECTORS=1000] [MS_PER_FAILED_READ=0]\n", argv[0]);
    return 2;
  }
  const int64_t bad = argc > 2 ? std::atoll(argv[2]) : 1000;
  const std::chrono::milliseconds delay(argc > 3 ? std::atoi(argv[3]) : 0);
  vestrel::run(argv[1], bad, delay, false);
  vestrel::run(argv[1], bad, delay, true);
  return 0;
}
