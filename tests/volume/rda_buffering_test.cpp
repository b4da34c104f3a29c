#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/test_support.h"
#include "volume/rda_buffering.h"

namespace vestrel {
namespace {

// A volume in memory whose byte i is (i / 512) ^ (i % 251), with an NTFS-style size field at byte 40.
struct MemVolume {
  std::shared_ptr<std::vector<uint8_t>> bytes;
  int reads = 0;
  MemVolume(size_t sectors, int64_t total_sectors_field, uint8_t spc = 1) {
    bytes = std::make_shared<std::vector<uint8_t>>(sectors * 512);
    for (size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = static_cast<uint8_t>((i / 512) ^ (i % 251));
    (*bytes)[13] = spc;
    std::memcpy(bytes->data() + 40, &total_sectors_field, 8);
  }
  DeviceOpener opener() {
    return [this](const VolumeSource&, Access, int&) -> std::unique_ptr<Device> {
      struct Counting : MemoryDevice {
        int* reads;
        Counting(std::shared_ptr<std::vector<uint8_t>> b, int* r) : MemoryDevice(std::move(b)), reads(r) {}
        int64_t read(void* d, size_t n, int64_t o) override {
          ++*reads;
          return MemoryDevice::read(d, n, o);
        }
      };
      return std::make_unique<Counting>(bytes, &reads);
    };
  }
  uint8_t at(int64_t i) const { return (*bytes)[static_cast<size_t>(i)]; }
};

TEST(TBuffer, CreateReadsGeometryFromSectorZero) {
  test::RecordingHost host;
  MemVolume vol(256, 256, 4);
  TBuffer buf("c", {}, 64, host, vol.opener());
  EXPECT_EQ(buf.InitError, 0);
  EXPECT_EQ(buf.SectorsPerCluster, 4);
  EXPECT_EQ(buf.TotalClusters, 64);
  EXPECT_EQ(buf.BufferBytes, 64u * 512);
  EXPECT_TRUE(host.Log.empty());
}

TEST(TBuffer, CreateFailures) {
  test::RecordingHost host;
  DeviceOpener missing = [](const VolumeSource&, Access, int& e) -> std::unique_ptr<Device> {
    e = 2;
    return nullptr;
  };
  TBuffer unreadable("c", {}, 64, host, missing);
  EXPECT_EQ(unreadable.InitError, 2);
  ASSERT_EQ(host.Messages.size(), 2u);
  EXPECT_EQ(host.Messages[0].Text, "Open disk error - 2");
  EXPECT_EQ(host.Messages[1].Text, " Unable to read drive. Administrator rights may be required.");
  EXPECT_EQ(host.Log, (std::vector<std::string>{"Open disk error - 2",
                                                " Unable to read drive. Administrator rights may be required."}));

  test::RecordingHost host2;
  MemVolume zero_spc(8, 8, 0);
  TBuffer spc0("c", {}, 64, host2, zero_spc.opener());
  EXPECT_EQ(spc0.InitError, 1);
  EXPECT_EQ(spc0.TotalClusters, 0);
  EXPECT_EQ(spc0.SectorsPerCluster, 0);
  EXPECT_TRUE(host2.logged(" Sector Per Cluster - Zero"));
}

TEST(TBuffer, WindowHitsAndMisses) {
  test::RecordingHost host;
  MemVolume vol(256, 256);
  TBuffer buf("c", {}, 4, host, vol.opener());
  uint8_t out[8];
  int reads0 = vol.reads;
  ASSERT_EQ(buf.ReadBytes(8, out, 100), 8);  // fills sectors 0..3
  EXPECT_EQ(out[0], vol.at(100));
  EXPECT_EQ(vol.reads, reads0 + 1);
  ASSERT_EQ(buf.ReadBytes(8, out, 1500), 8);  // inside the window: no device read
  EXPECT_EQ(vol.reads, reads0 + 1);
  EXPECT_EQ(out[7], vol.at(1507));
  // Ending exactly on the window's last byte counts as a miss and refills from the request's sector.
  ASSERT_EQ(buf.ReadBytes(8, out, 4 * 512 - 8), 8);
  EXPECT_EQ(vol.reads, reads0 + 2);
  EXPECT_EQ(buf.StartSector, 3);
  EXPECT_EQ(out[0], vol.at(4 * 512 - 8));
}

TEST(TBuffer, RequestLargerThanWindowDeliversTheVolumeBytes) {
  test::RecordingHost host;
  MemVolume vol(256, 256);
  TBuffer buf("c", {}, 2, host, vol.opener());
  std::vector<uint8_t> out(5000);
  ASSERT_EQ(buf.ReadBytes(5000, out.data(), 777), 5000);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], vol.at(777 + static_cast<int64_t>(i))) << i;
  EXPECT_TRUE(host.Log.empty());
}

TEST(TBuffer, WindowStopsAtVolumeEnd) {
  test::RecordingHost host;
  MemVolume vol(100, 100);
  TBuffer buf("c", {}, 64, host, vol.opener());
  uint8_t out[4];
  ASSERT_EQ(buf.ReadBytes(4, out, 90 * 512), 4);
  EXPECT_EQ(buf.EndSector, 100);
  EXPECT_EQ(buf.BufferBytes, 10u * 512);  // the short fill now sizes every later window
  EXPECT_TRUE(host.Log.empty());
  ASSERT_EQ(buf.ReadBytes(4, out, 0), 4);
  EXPECT_EQ(buf.EndSector, 10);
  EXPECT_EQ(out[0], vol.at(0));
}

TEST(TBuffer, FailedFillMakesEveryLaterReadReturnZero) {
  test::RecordingHost host;
  MemVolume vol(16, 1000);  // the size field claims more than the device holds
  TBuffer buf("c", {}, 4, host, vol.opener());
  uint8_t out[4] = {1, 2, 3, 4};
  EXPECT_EQ(buf.ReadBytes(4, out, 100 * 512), 0);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(buf.ReadBytes(4, out, 0), 0);
  EXPECT_EQ(buf.ReadBytes(4, out, 512), 0);
}

TEST(TBuffer, NegativeVolumeSizeLogsTheThreeInvalidLines) {
  test::RecordingHost host;
  MemVolume vol(16, -8);
  TBuffer buf("c", {}, 4, host, vol.opener());
  uint8_t out[4];
  EXPECT_EQ(buf.ReadBytes(4, out, 0), 0);
  ASSERT_EQ(host.Log.size(), 3u);
  EXPECT_EQ(host.Log[0], "Sector count invalid-8||0||-8||1");
  EXPECT_EQ(host.Log[1], "Start Sector invalid0||0||-8||1");
  EXPECT_EQ(host.Log[2], "End Sector invalid-8||0||-8||1");
  EXPECT_TRUE(host.Messages.empty());
  EXPECT_EQ(buf.ReadBytes(4, out, 512), 0);
}

TEST(TBuffer, WritesNeedAWritableReader) {
  test::RecordingHost host;
  MemVolume vol(16, 16);
  std::vector<uint8_t> sector(512, 0xAB);
  TBuffer ro("c", {}, 4, host, vol.opener());
  EXPECT_EQ(ro.WriteSectors(1, sector.data(), 3), 0);
  EXPECT_NE(vol.at(3 * 512), 0xAB);
  TBuffer rw("c", {}, 4, host, vol.opener(), Access::ReadWrite);
  EXPECT_EQ(rw.WriteSectors(1, sector.data(), 3), 512);
  EXPECT_EQ(vol.at(3 * 512), 0xAB);
  EXPECT_EQ(rw.WriteSectors(1, sector.data(), 16), 0);  // past the volume: nothing written
}

}  // namespace
}  // namespace vestrel
