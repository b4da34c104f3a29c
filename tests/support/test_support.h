#pragma once
// Shared by the test programs: a host that records every call, and the fixture images.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/host.h"
#include "store/opened_volume.h"
#include "volume/device.h"
#include "volume/unreadable_ranges.h"

namespace vestrel::test {

class RecordingHost : public Host {
 public:
  struct Message {
    MessageKind Kind;
    std::string Text;
  };
  void append_log(const std::string& line) override { Log.push_back(line); }
  void show_message(MessageKind kind, const std::string& text) override { Messages.push_back({kind, text}); }
  bool ask_yes_no(const std::string& question) override {
    Questions.push_back(question);
    return Answer;
  }
  std::string ask_save_path(const std::string& suggested_name) override {
    SaveQuestions.push_back(suggested_name);
    if (SavePaths.empty()) return {};
    std::string path = SavePaths.front();
    SavePaths.erase(SavePaths.begin());
    return path;
  }
  void set_file_count_text(const std::string& text) override { FileCountText = text; }
  void set_progress_max(int64_t max) override { ProgressMax = max; }
  void set_progress_position(int64_t position) override { ProgressPosition = position; }
  void pump_messages() override {
    ++Pumps;
    if (OnPump) OnPump();
  }

  bool logged(const std::string& line) const;

  std::vector<std::string> Log;
  std::vector<Message> Messages;
  std::vector<std::string> Questions;
  bool Answer = true;
  std::vector<std::string> SaveQuestions;
  // Answers to the save questions in order; an empty entry, or none left, cancels.
  std::vector<std::string> SavePaths;
  std::string FileCountText;
  int64_t ProgressMax = 0;
  int64_t ProgressPosition = 0;
  int Pumps = 0;
  std::function<void()> OnPump;
};

// Sets stop at the first pump after the progress has moved past 0. Each pump is slowed past the job's
// 10 ms throttle, and so is the start, so that every pump of the run reaches the host.
void stop_once_progress_moves(RecordingHost& host, std::atomic<bool>& stop);

// A device over an image file whose reads fail, as a failing disk's do, when they touch a bad range:
// the whole transfer fails with EIO. Once Gone is set every read fails with ENODEV. When KernelCopies is
// set, it copies into files as the system does, through the image's own device, stopping at the first bad
// byte, and counts the copies that moved bytes there.
class FailingDevice : public Device {
 public:
  FailingDevice(std::unique_ptr<Device> inner, std::vector<ByteRange> bad) : inner_(std::move(inner)), bad_(std::move(bad)) {}
  int64_t read(void* dest, size_t count, int64_t offset) override;
  int64_t copy_to(int out_fd, size_t count, int64_t offset) override;
  int64_t write(const void* data, size_t count, int64_t offset) override { return inner_->write(data, count, offset); }
  int64_t size() const override { return inner_->size(); }
  int last_error() const override { return error_; }
  bool Gone = false;
  int Reads = 0;  // read calls, failed ones too
  int FailedReads = 0;
  int* KernelCopies = nullptr;

 private:
  std::unique_ptr<Device> inner_;
  std::vector<ByteRange> bad_;
  int error_ = 0;
};

// Opens every source as an image file whose bad ranges (bytes of that source) fail to read; with
// kernel_copies, its devices copy as the system does and count their copies there.
DeviceOpener failing_opener(std::vector<ByteRange> bad, int* kernel_copies = nullptr);

// Opens every source as an image file that goes away after good_reads reads of all its devices together:
// from then on every read fails with error, as a source that was pulled or whose connection ended.
DeviceOpener dying_opener(int good_reads, int error);

// Opens each source through real, calling on_read before each read of it.
DeviceOpener watched_opener(DeviceOpener real, std::function<void()> on_read);

// A writable copy of tests/fixtures/<name>.img.gz in a fresh temporary folder; fails the test if missing.
std::string fixture_copy(const std::string& name);
// Path of tests/fixtures/<file>.
std::string fixture_path(const std::string& file);
// dir with a "/"-separated relative path appended the way the engine composes paths: with the
// platform's separator ("dir\\a\\b.txt" on Windows), dir kept as given.
std::string native_path(const std::string& dir, const std::string& relative);
// A fresh empty temporary folder, removed at exit.
std::string temp_dir();

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::string sha256_hex(const std::vector<uint8_t>& bytes);

// One row of a fixture's ground truth (<image>.truth.tsv).
struct TruthRow {
  std::string State, Kind, Path, Name;
  int64_t Size = 0;
  std::string Sha256;
  std::string Contiguous;
  std::string Inode;
  std::string Flags;
  bool deleted() const { return State == "deleted"; }
  bool has_flag(const std::string& f) const;
};
std::vector<TruthRow> read_truth(const std::string& image);

// Standard output of a command.
std::string run_command(const std::string& command);
// The exit code of a program that std::system ran; -1 when it did not end by itself.
int system_exit_code(int status);

// The Sleuth Kit, mtools, dump.exfat, losetup, mount and FUSE do not run in the Windows build's tests
// (under wine): a test that calls one begins with this and is skipped there.
// Expectations that differ on Windows, where names get what that system needs (no trailing dot).
#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

#ifdef _WIN32
#define SKIP_WITHOUT_LINUX_TOOLS() \
  GTEST_SKIP() << "calls a Linux tool (The Sleuth Kit, mtools, losetup, mount or FUSE): Linux only"
// MinGW's std::filesystem cannot make symbolic links: the checks that need one are skipped there.
#define SKIP_WITHOUT_SYMLINKS() GTEST_SKIP() << "makes a symbolic link, which the Windows build cannot: POSIX only"
#define SKIP_ON_WINDOWS(why) GTEST_SKIP() << (why)
#else
#define SKIP_ON_WINDOWS(why) static_cast<void>(0)
#define SKIP_WITHOUT_LINUX_TOOLS() static_cast<void>(0)
#define SKIP_WITHOUT_SYMLINKS() static_cast<void>(0)
#endif

// A deleted regular file as `fls -rdp` lists it in tests/fixtures/<listing>.fls.txt: inode and "dir/name".
struct FlsFile {
  std::string inode, path;
};
std::vector<FlsFile> fls_deleted_files(const std::string& listing);

// `fls -r -p` of the volume at sector_offset of an image, run now: (inode, line) in listing order.
std::vector<std::pair<std::string, std::string>> fls_listing(const std::string& image, int64_t sector_offset = 0);

// Passed where a reader takes a run's volume hold: the file is read as the only one of its run.
struct SingleFileHold {
  VolumeHold hold;
  operator VolumeHold&() { return hold; }
};

}  // namespace vestrel::test
