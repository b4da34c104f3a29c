#pragma once
// A volume as a reader opened it to recover files from it: its readers and what it read once at their
// start (boot sector, geometry, where its tables lie). A run keeps it for all the files of the volume, so
// each file reads only its own structures and data.
#include <memory>

namespace vestrel {

class OpenedVolume {
 public:
  virtual ~OpenedVolume() = default;

 private:
  template <class V, class Open>
  friend V* held_volume(std::unique_ptr<OpenedVolume>& hold, int drive_index, Open&& open);
  int drive_index_ = -1;
};

// Where a run keeps one volume opened for its files: empty until a file opens it.
using VolumeHold = std::unique_ptr<OpenedVolume>;

// The volume of kind V of the drive at drive_index that hold keeps, opened by open() (a std::unique_ptr<V>,
// null when it cannot be) when it keeps another or none. One that cannot be opened leaves hold empty: the
// next file tries again, so each file of a volume that cannot be read fails as it would alone.
template <class V, class Open>
V* held_volume(VolumeHold& hold, int drive_index, Open&& open) {
  if (auto* held = dynamic_cast<V*>(hold.get()); held && hold->drive_index_ == drive_index) return held;
  std::unique_ptr<V> opened = open();
  if (opened) opened->drive_index_ = drive_index;
  V* out = opened.get();
  hold = std::move(opened);
  return out;
}

}  // namespace vestrel
