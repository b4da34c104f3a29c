// Image files are opened by what they are: split raw segments read as one image, and a container this
// build cannot read is refused with its format and the reason.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/support/test_support.h"
#include "volume/device.h"
#include "volume/image_format.h"
#include "volume/system_error.h"

namespace vestrel::test {
namespace {

TEST(ImageFormat, TheFirstBytesDecideElseTheName) {
  const std::string qcow = "QFI\xfb\x00\x00\x00\x03";
  const std::string ntfs = "\xeb\x52\x90NTFS    ";
  struct Case {
    std::string Path, Head;
    bool NextSegment;
    ImageFormat Format;
  };
  // A known signature beats the name, so QCOW bytes in disk.vhd are Qcow. Otherwise the extension
  // decides, in capitals too, and only that of the file itself: a folder called images.vhd does
  // not count. Split raw needs both the number 001 and a next segment; a number too large for 64
  // bits must simply give Raw.
  const Case cases[] = {
      {"disk.img", qcow, false, ImageFormat::Qcow},
      {"disk.vhd", qcow, false, ImageFormat::Qcow},
      {"disk.vmdk", "# Disk DescriptorFile\nversion=1", false, ImageFormat::Vmdk},
      {"C:\\cases\\DISK.E01", ntfs, false, ImageFormat::Ewf},  // a damaged header: the name still tells
      {"fixed.VHD", ntfs, false, ImageFormat::Vhd},
      {"disk.vhdx", "", false, ImageFormat::Vhdx},
      {"/images/card.img.001", ntfs, true, ImageFormat::SplitRaw},
      {"/images/card.img.001", ntfs, false, ImageFormat::Raw},
      {"/images/card.img.002", ntfs, true, ImageFormat::Raw},
      {"/images/card.99999999999999999999", ntfs, true, ImageFormat::Raw},
      {"/images.vhd/card.img", ntfs, false, ImageFormat::Raw},
      {"card.img", ntfs, false, ImageFormat::Raw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(image_format_of(c.Path, reinterpret_cast<const uint8_t*>(c.Head.data()), c.Head.size(), c.NextSegment),
              c.Format);
  }
}

TEST(ImageContainers, SplitRawSegmentsReadAsOneImageAcrossEveryBoundary) {
  std::vector<uint8_t> whole(10000);
  // The second term keeps bytes 256 apart from being equal; without it byte 4096, the first after
  // card.001, would match byte 0 and a read from the wrong segment could pass.
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<uint8_t>(i * 7 + i / 251);
  const std::string dir = temp_dir();
  // The sizes add up to 10000, and the segments start at 0, 4096, 4096, 4097 and 9097.
  const size_t sizes[] = {4096, 0, 1, 5000, 903};  // an empty segment, one of a single byte
  size_t at = 0;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    write_file(dir + "/card.00" + std::to_string(i + 1),
               std::vector<uint8_t>(whole.begin() + static_cast<std::ptrdiff_t>(at),
                                    whole.begin() + static_cast<std::ptrdiff_t>(at + sizes[i])));
    at += sizes[i];
  }
  int error = 0;
  // Only the first segment is named; opening it has to find card.002 to card.005.
  auto device = open_file_device({dir + "/card.001"}, Access::ReadOnly, error);
  ASSERT_TRUE(device) << system_error_text(error);
  EXPECT_EQ(device->size(), 10000);
  // 4095 with 2 bytes takes the last byte of card.001 and the only byte of card.003, passing over
  // the empty card.002. 4097 with 5000 is exactly card.004.
  for (const auto& [offset, count] : std::vector<std::pair<int64_t, size_t>>{
           {0, 10000}, {4090, 20}, {4095, 2}, {4096, 1}, {4097, 5000}, {9000, 2000}, {9999, 1}, {10000, 10}}) {
    SCOPED_TRACE(offset);
    std::vector<uint8_t> got(count);
    const int64_t n = device->read(got.data(), count, offset);
    // A read over the end is cut short, so 2000 bytes at 9000 give 1000, and one that starts at
    // the end gives 0.
    const size_t expected = offset < 10000 ? std::min<size_t>(count, static_cast<size_t>(10000 - offset)) : 0;
    ASSERT_EQ(n, static_cast<int64_t>(expected));
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, whole.begin() + offset));
  }

  // A partition is a window of the joined segments.
  auto partition = open_file_device({dir + "/card.001", 4000, 2000}, Access::ReadOnly, error);
  ASSERT_TRUE(partition);
  EXPECT_EQ(partition->size(), 2000);
  // Larger than the window, to show that the read stops at its 2000 bytes although the segments go
  // on.
  std::vector<uint8_t> got(3000);
  EXPECT_EQ(partition->read(got.data(), got.size(), 0), 2000);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2000, whole.begin() + 4000));

  // Containers are read-only; a lone .001 is a plain image, which may be written.
  EXPECT_FALSE(open_file_device({dir + "/card.001"}, Access::ReadWrite, error));
  // The error left by the refused open above must carry the reason in its text.
  EXPECT_NE(system_error_text(error).find("split raw images are opened read-only"), std::string::npos)
      << system_error_text(error);
  // With no lone.002 beside it, the name does not make this a split image.
  write_file(dir + "/lone.001", whole);
  EXPECT_TRUE(open_file_device({dir + "/lone.001"}, Access::ReadWrite, error));
}

TEST(ImageContainers, AContainerThatCannotBeReadIsRefusedWithItsFormat) {
  const std::string dir = temp_dir();
  struct Case {
    std::string Name;
    ImageFormat Format;
    std::string Text;
  };
  const Case cases[] = {{"disk.E01", ImageFormat::Ewf, "EnCase (E01) image"}, {"disk.vhd", ImageFormat::Vhd, "VHD image"},
                        {"disk.vhdx", ImageFormat::Vhdx, "VHDX image"},       {"disk.vmdk", ImageFormat::Vmdk, "VMDK image"},
                        {"disk.qcow2", ImageFormat::Qcow, "QCOW image"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir + "/" + c.Name;
    // The repeated byte matches no container's signature, so the format comes from the name alone
    // and the contents are unreadable as that format.
    write_file(path, std::vector<uint8_t>(65536, 0x5a));
    int error = 0;
    EXPECT_FALSE(open_file_device({path}, Access::ReadOnly, error));
    // Which formats can be read depends on the build, so either refusal is accepted as long as it
    // fits: Unreadable where the format is supported, NotInBuild where it is not. The code and the
    // message are both held to that choice.
    const bool supported = image_format_supported(c.Format);
    EXPECT_EQ(error, image_error(c.Format, supported ? ImageError::Unreadable : ImageError::NotInBuild));
    const std::string text = system_error_text(error);
    EXPECT_NE(text.find(c.Text), std::string::npos) << text;
    EXPECT_NE(text.find(supported ? "cannot be read" : "not supported in this build"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vestrel::test
