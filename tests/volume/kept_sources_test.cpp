#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"
#include "volume/device.h"

namespace vestrel {
namespace {

std::string read_all(Device& device) {
  std::string bytes(static_cast<size_t>(device.size()), '\0');
  EXPECT_EQ(device.read(bytes.data(), bytes.size(), 0), device.size());
  return bytes;
}

std::unique_ptr<Device> open_source(const VolumeSource& source, Access access = Access::ReadOnly) {
  int error = 0;
  std::unique_ptr<Device> device = open_file_device(source, access, error);
  EXPECT_NE(device, nullptr) << error;
  return device;
}

// The source is replaced by another file of the same name while it is held: what a reader sees tells
// whether its device was opened anew.
TEST(KeepSourcesOpen, ReadersOfASourceShareItsFirstOpeningUntilTheHoldEnds) {
#ifdef _WIN32
  GTEST_SKIP() << "a file that is open cannot be replaced on Windows";
#else
  const std::string dir = test::temp_dir(), image = dir + "/source.img";
  test::write_file(image, {'o', 'l', 'd', '!'});
  const VolumeSource whole{image}, tail{image, 2, -1};
  std::unique_ptr<Device> lent;
  {
    const KeepSourcesOpen hold;
    lent = open_source(whole);
    test::write_file(dir + "/next.img", {'n', 'e', 'w', '!'});
    ASSERT_EQ(std::rename((dir + "/next.img").c_str(), image.c_str()), 0);

    EXPECT_EQ(read_all(*open_source(whole)), "old!");
    EXPECT_EQ(read_all(*open_source(tail)), "w!");  // another window of the source is opened anew
    EXPECT_EQ(read_all(*open_source(whole, Access::ReadWrite)), "new!");  // never shared
  }
  EXPECT_EQ(read_all(*open_source(whole)), "new!");
  EXPECT_EQ(read_all(*lent), "old!");  // a device lent out outlives the hold
#endif
}

TEST(KeepSourcesOpen, ASourceThatCannotBeOpenedIsTriedAgain) {
  const std::string image = test::temp_dir() + "/late.img";
  const KeepSourcesOpen hold;
  int error = 0;
  EXPECT_EQ(open_file_device({image}, Access::ReadOnly, error), nullptr);
  EXPECT_NE(error, 0);
  test::write_file(image, {'h', 'i'});
  EXPECT_EQ(read_all(*open_source({image})), "hi");
}

}  // namespace
}  // namespace vestrel
