#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include "volume/mounts.h"

namespace vestrel {
namespace {

TEST(Mounts, MountinfoLinesGiveDevicePointAndSource) {
  const std::string text =
      "22 1 253:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
      "40 22 0:45 / /mnt/with\\040blank rw,nosuid - fuseblk /dev/loop3 rw,user_id=0\n"
      "41 22 0:46 / /tmp/x rw master:2 unbindable - tmpfs tmpfs rw\n"
      "not a mountinfo line\n";
  const std::vector<MountEntry> mounts = parse_mounts(text);
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].Device, makedev(253, 1));
  EXPECT_EQ(mounts[0].MountPoint, "/");
  EXPECT_EQ(mounts[0].Source, "/dev/vda1");
  EXPECT_EQ(mounts[1].MountPoint, "/mnt/with blank");
  EXPECT_EQ(mounts[1].Source, "/dev/loop3");
  EXPECT_EQ(mounts[2].Source, "tmpfs");
  // A kernel file system's files carry their device; a program-served or memory one has none of its own.
  EXPECT_EQ(backing_block_device(makedev(253, 1), mounts), makedev(253, 1));
  EXPECT_EQ(backing_block_device(makedev(0, 46), mounts), dev_t{0});
}

}  // namespace
}  // namespace vestrel
