/*
 * Runs the system's tools to attach loop devices and to mount NTFS and tmpfs, and keeps the
 * outcome in the object. Nothing throws when a tool refuses: the state stays unattached or
 * unmounted, and the cleanup then skips its command.
 */
#include "tests/disks/disk_guards.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/test_support.h"

namespace vestrel::test {

namespace {

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

LoopDevice::LoopDevice(const std::string& image, const std::string& options) {
  const std::string out = run_command("losetup -f --show " + options + " '" + image + "' 2>&1");
  // Error output is merged in, so without a device path the first line is the reason for the
  // refusal.
  if (out.rfind("/dev/loop", 0) == 0)
    Path = first_line(out);
  else
    Refusal = first_line(out);
  // The kernel's partitions appear a moment after the attach.
  if (attached() && options.find("-P") != std::string::npos) std::system("udevadm settle >/dev/null 2>&1");
}

LoopDevice::~LoopDevice() {
  if (attached()) std::system(("losetup -d " + Path + " >/dev/null 2>&1").c_str());
}

int64_t LoopDevice::writes() const {
  // Dropping "/dev/" turns /dev/loop0 into loop0. The fifth field counts completed writes; an
  // unreadable file gives 0.
  std::ifstream in("/sys/block/" + Path.substr(5) + "/stat");
  int64_t field[5] = {};
  for (int64_t& f : field) in >> f;
  return field[4];
}

NtfsMount::NtfsMount(const std::string& device, const std::string& folder) : Folder(folder) {
  Mounted = std::system(("ntfs-3g " + device + " '" + folder + "' >/dev/null 2>&1").c_str()) == 0;
}

void NtfsMount::unmount() {
  if (Mounted) std::system(("umount '" + Folder + "' >/dev/null 2>&1").c_str());
  // Cleared so that a second call does nothing.
  Mounted = false;
}

TmpfsMount::TmpfsMount(int64_t size, bool read_only) : Folder(temp_dir()) {
  const std::string options = "size=" + std::to_string(size) + (read_only ? ",ro" : "");
  Mounted = std::system(("mount -t tmpfs -o " + options + " vestrel-test '" + Folder + "' >/dev/null 2>&1").c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
  if (Mounted) std::system(("umount '" + Folder + "' >/dev/null 2>&1").c_str());
}

}  // namespace vestrel::test
