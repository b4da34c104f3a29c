#include "actions/raw_dumps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vestrel {

namespace {

// Writes the dump to the path the user chose, replacing a file there: the save dialog asked.
bool save_dump(AppState& state, const std::string& path, const uint8_t* data, size_t count) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && ::write(fd, data, count) == static_cast<ssize_t>(count);
  int error = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) out_text(state.host, state.text(72) + path + ": " + std::strerror(error), MessageKind::Error, true);
  return ok;
}

}  // namespace

void read_first_sector(AppState& state, const DriveInfo& drive, SectorDump& buffer) {
  state.host.pump_messages();
  auto current = state.open_buffer(drive, state.BufferSectors);
  if (current->InitError == 0) current->ReadBytes(kSectorBytes, buffer.data(), 0);
}

void ReadMFTClick(AppState& state) {
  for (const FileInfo& record : state.Files) {
    if (record.Checked != 1) continue;
    MftRecordDump buffer{};
    read_mft_record(state, record, buffer);
    const std::string path = state.host.ask_save_path(std::string(1, record.DriveLetter) + "_mft_" +
                                                      std::to_string(record.RecordNo) + ".bin");
    if (!path.empty() && !save_dump(state, path, buffer.data(), buffer.size())) return;
  }
}

void Read1stSectorClick(AppState& state) {
  for (const DriveInfo& drive : state.Drives) {
    if (drive.Selected != 1) continue;
    SectorDump buffer{};
    read_first_sector(state, drive, buffer);
    const std::string path = state.host.ask_save_path(std::string(1, drive.Letter) + "_sector0.bin");
    if (!path.empty() && !save_dump(state, path, buffer.data(), buffer.size())) return;
  }
}

}  // namespace vestrel
