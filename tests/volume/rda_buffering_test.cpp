#include <gtest/gtest.h>

#include <cerrno>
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

// A volume of 4096-byte sectors counts its size and clusters in them; the reader's sectors stay 512 bytes.
TEST(TBuffer, VolumeOfLargerSectorsIsReadToItsEnd) {
  for (const uint16_t sector : {1024, 2048, 4096}) {
    SCOPED_TRACE(sector);
    test::RecordingHost host;
    MemVolume vol(128, 128 * 512 / sector, 2);
    (*vol.bytes)[11] = static_cast<uint8_t>(sector);
    (*vol.bytes)[12] = static_cast<uint8_t>(sector >> 8);
    TBuffer buf("c", {}, 64, host, vol.opener());
    EXPECT_EQ(buf.SectorsPerCluster, 2 * sector / 512);
    uint8_t out[4];
    ASSERT_EQ(buf.ReadBytes(4, out, 127 * 512 + 100), 4);
    EXPECT_EQ(out[0], vol.at(127 * 512 + 100));
    EXPECT_EQ(buf.EndSector, 128);
    EXPECT_TRUE(host.Log.empty());
  }
}

TEST(TBuffer, FillPastTheDeviceEndMakesEveryLaterReadReturnZeroUntilRestart) {
  test::RecordingHost host;
  MemVolume vol(16, 1000);  // the size field claims more than the device holds
  TBuffer buf("c", {}, 4, host, vol.opener());
  uint8_t out[4] = {1, 2, 3, 4};
  EXPECT_EQ(buf.ReadBytes(4, out, 100 * 512), 0);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(buf.ReadBytes(4, out, 0), 0);
  EXPECT_EQ(buf.ReadBytes(4, out, 512), 0);
  // A reader kept for the next file starts it with a whole window, as a new reader would, without
  // reading sector 0 again.
  const int reads = vol.reads;
  buf.Restart();
  EXPECT_EQ(vol.reads, reads);
  ASSERT_EQ(buf.ReadBytes(4, out, 512), 4);
  EXPECT_EQ(out[0], vol.at(512));
  EXPECT_EQ(buf.BufferBytes, 4u * 512);
  EXPECT_EQ(vol.reads, reads + 1);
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


// A volume whose sectors 5 and 6 and 40 fail to read; every device read is counted.
struct BadVolume : MemVolume {
  test::FailingDevice* device = nullptr;
  BadVolume() : MemVolume(64, 64) {}
  DeviceOpener failing() {
    return [this](const VolumeSource& source, Access access, int& error) -> std::unique_ptr<Device> {
      auto d = std::make_unique<test::FailingDevice>(opener()(source, access, error),
                                                     std::vector<ByteRange>{{5 * 512, 1024}, {40 * 512, 512}});
      device = d.get();
      return d;
    };
  }
};

// A reader kept for the next file reads a window again only when its fill failed or came back short.
TEST(TBuffer, RestartIfFailedKeepsOnlyAWindowFilledWhole) {
  struct Case {
    const char* what;
    int64_t device;  // sectors the device holds (the volume claims 64)
    int64_t first;   // the sector read before the restart
    int64_t again;   // a readable sector read after it, in the first read's window when that was filled
    bool reread;
  };
  for (const Case& c : {Case{"filled whole", 64, 8, 11, false}, Case{"unreadable sectors in it", 64, 4, 7, true},
                        Case{"past the device end", 16, 20, 1, true}}) {
    SCOPED_TRACE(c.what);
    test::RecordingHost host;
    BadVolume vol;
    vol.bytes->resize(static_cast<size_t>(c.device) * 512);
    TBuffer buf("c", {}, 4, host, vol.failing());
    uint8_t out[4];
    buf.ReadBytes(4, out, c.first * 512);
    const int reads = vol.reads;
    buf.RestartIfFailed();
    ASSERT_EQ(buf.ReadBytes(4, out, c.again * 512), 4);
    EXPECT_EQ(out[0], vol.at(c.again * 512));
    EXPECT_EQ(vol.reads > reads, c.reread);
  }
}

TEST(TBuffer, FailedFillReadsTheBadSectorsAsZeros) {
  test::RecordingHost host;
  BadVolume vol;
  UnreadableRanges unreadable;
  TBuffer buf("c", {}, 16, host, vol.failing(), Access::ReadOnly, &unreadable);
  std::vector<uint8_t> out(12 * 512, 0xEE);
  ASSERT_EQ(buf.ReadBytes(static_cast<uint32_t>(out.size()), out.data(), 512), int64_t(out.size()));
  for (size_t i = 0; i < out.size(); ++i) {
    const int64_t at = 512 + static_cast<int64_t>(i);
    ASSERT_EQ(out[i], at >= 5 * 512 && at < 7 * 512 ? 0 : vol.at(at)) << at;
  }
  EXPECT_EQ(unreadable.ranges(), (std::vector<ByteRange>{{5 * 512, 1024}}));
  // The same sectors met again are not counted twice, and the reader goes on serving other windows.
  ASSERT_EQ(buf.ReadBytes(600, out.data(), 4 * 512 + 100), 600);
  uint8_t far[4];
  ASSERT_EQ(buf.ReadBytes(4, far, 41 * 512), 4);
  EXPECT_EQ(far[0], vol.at(41 * 512));
  ASSERT_EQ(buf.ReadBytes(4, far, 40 * 512 + 8), 4);
  EXPECT_EQ(far[0], 0);
  EXPECT_EQ(unreadable.bytes(), 3 * 512);
  EXPECT_EQ(unreadable.ranges().size(), 2u);
  EXPECT_TRUE(host.Messages.empty());
  // A sector whose bytes are unknown is never written back.
  TBuffer rw("c", {}, 16, host, vol.failing(), Access::ReadWrite, &unreadable);
  std::vector<uint8_t> sector(512, 0xAB);
  EXPECT_EQ(rw.WriteSectors(1, sector.data(), 6), -1);
  EXPECT_NE(vol.at(6 * 512), 0xAB);
  EXPECT_EQ(rw.WriteSectors(1, sector.data(), 7), 512);
}

// A fill that fails is narrowed down by halves, not sector by sector; a sector found bad is not read again
// in the run, by this reader or another; once failed reads took their budget, a failing fill is taken whole.
TEST(TBuffer, FailedFillIsNarrowedByHalvesAndBadSectorsAreNotReadAgain) {
  test::RecordingHost host;
  BadVolume vol;
  UnreadableRanges unreadable;
  TBuffer buf("c", {}, 64, host, vol.failing(), Access::ReadOnly, &unreadable);
  std::vector<uint8_t> out(64 * 512, 0xEE);
  const int before = vol.device->Reads;
  ASSERT_EQ(buf.ReadBytes(static_cast<uint32_t>(out.size()), out.data(), 0), int64_t(out.size()));
  for (size_t i = 0; i < out.size(); ++i) {
    const size_t sector = i / 512;
    ASSERT_EQ(out[i], sector == 5 || sector == 6 || sector == 40 ? 0 : vol.at(int64_t(i))) << i;
  }
  EXPECT_EQ(unreadable.ranges(), (std::vector<ByteRange>{{5 * 512, 1024}, {40 * 512, 512}}));
  // Three bad sectors in 64: a few reads per halving level for each, where sector by sector takes 65.
  EXPECT_LE(vol.device->Reads - before, 1 + 3 * 2 * 6);
  const int failed = vol.device->FailedReads;

  buf.Restart();
  ASSERT_EQ(buf.ReadBytes(static_cast<uint32_t>(out.size()), out.data(), 0), int64_t(out.size()));
  TBuffer other("c", {}, 8, host, vol.failing(), Access::ReadOnly, &unreadable);
  uint8_t sector[512];
  ASSERT_EQ(other.ReadBytes(512, sector, 40 * 512), 512);
  EXPECT_EQ(sector[0], 0);
  EXPECT_EQ(vol.device->FailedReads, 0);  // the other reader's device: it never asked for a bad sector
  EXPECT_TRUE(host.Log.empty());

  UnreadableRanges spent;
  spent.Failures->Budget = {};
  TBuffer hurried("c", {}, 64, host, vol.failing(), Access::ReadOnly, &spent);
  ASSERT_EQ(hurried.ReadBytes(512, sector, 0), 512);
  EXPECT_EQ(vol.device->FailedReads, 1);
  EXPECT_EQ(spent.Failures->Bad.ranges(), (std::vector<ByteRange>{{0, 64 * 512}}));
  ASSERT_EQ(host.Log.size(), 1u);
  EXPECT_NE(host.Log[0].find("C:\\ reads that failed have taken 0 s: from now on a read that fails is not narrowed"),
            std::string::npos)
      << host.Log[0];
  EXPECT_GT(failed, 0);
}

TEST(TBuffer, DeviceThatDisappearsEndsEveryReadWithOneMessage) {
  test::RecordingHost host;
  BadVolume vol;
  UnreadableRanges unreadable;
  TBuffer buf("e", {}, 4, host, vol.failing(), Access::ReadOnly, &unreadable);
  uint8_t out[8];
  ASSERT_EQ(buf.ReadBytes(8, out, 0), 8);
  vol.device->Gone = true;
  const int reads = vol.device->Reads;
  EXPECT_EQ(buf.ReadBytes(8, out, 20 * 512), 0);
  EXPECT_EQ(buf.ReadBytes(8, out, 30 * 512), 0);
  EXPECT_EQ(vol.device->Reads, reads + 1);  // the failed fill only: no retry, nothing after it
  EXPECT_EQ(unreadable.DeviceGone, ENODEV);
  EXPECT_TRUE(unreadable.empty());
  ASSERT_EQ(host.Messages.size(), 1u);
  EXPECT_NE(host.Messages[0].Text.find("Drive E: no longer answers"), std::string::npos) << host.Messages[0].Text;
}

// A wide bad area fails many reads in a row, yet sector 0 still reads: the device is there. Once sector 0
// fails too, the device is gone, whatever its error says.
TEST(TBuffer, ARunOfFailedReadsIsAGoneDeviceOnlyWhenWhatReadWellFailsToo) {
  for (bool sector_zero_fails : {false, true}) {
    SCOPED_TRACE(sector_zero_fails ? "sector 0, read well before, fails too" : "sector 0 reads");
    test::RecordingHost host;
    MemVolume vol(256, 256);
    test::FailingDevice* device = nullptr;
    const DeviceOpener failing = [&](const VolumeSource& source, Access access, int& error) -> std::unique_ptr<Device> {
      auto d = std::make_unique<test::FailingDevice>(vol.opener()(source, access, error),
                                                     std::vector<ByteRange>{{64 * 512, 128 * 512}});
      device = d.get();
      return d;
    };
    UnreadableRanges unreadable;
    TBuffer buf("e", {}, 64, host, failing, Access::ReadOnly, &unreadable);
    ASSERT_EQ(buf.InitError, 0);
    std::vector<uint8_t> first(512);
    ASSERT_EQ(buf.ReadBytes(512, first.data(), 0), 512);
    // Every sector fails from here on: the source went away without saying so.
    int ignored = 0;
    if (sector_zero_fails) *device = test::FailingDevice(vol.opener()({}, Access::ReadOnly, ignored), {{0, 256 * 512}});
    std::vector<uint8_t> out(64 * 512);
    buf.ReadBytes(static_cast<uint32_t>(out.size()), out.data(), 64 * 512);
    EXPECT_EQ(unreadable.DeviceGone, sector_zero_fails ? EIO : 0);
    EXPECT_EQ(host.Messages.size(), sector_zero_fails ? 1u : 0u);
    if (!sector_zero_fails) {
      EXPECT_EQ(unreadable.bytes(), 64 * 512);
    }
  }
}

// Units of 1 KiB from sector 2: one device read when all are whole; else unit by unit, bad sectors as
// zeros and recorded, and the count ends at the first unit the device does not hold.
TEST(TBuffer, ReadUnitsGoesStraightToTheDeviceAndFallsBackUnitByUnit) {
  struct Case {
    const char* what;
    bool bad;           // sectors 5, 6 and 40 fail
    int64_t device;     // sectors the device holds (the volume claims 64)
    uint64_t units;
    uint64_t read;      // units read
  };
  for (const Case& c : {Case{"whole", false, 64, 8, 8}, Case{"bad sectors", true, 64, 8, 8},
                        Case{"device ends in the units", false, 12, 8, 5}}) {
    SCOPED_TRACE(c.what);
    test::RecordingHost host;
    BadVolume vol;
    vol.bytes->resize(static_cast<size_t>(c.device) * 512);
    UnreadableRanges unreadable;
    TBuffer buf("c", {}, 4, host, c.bad ? vol.failing() : vol.opener(), Access::ReadOnly, &unreadable);
    const int before = vol.reads;
    std::vector<uint8_t> out(c.units * 1024, 0xEE);
    EXPECT_EQ(buf.ReadUnits(c.units, 1024, out.data(), 2 * 512), c.read);
    for (size_t i = 0; i < c.read * 1024; ++i) {
      const int64_t at = 2 * 512 + static_cast<int64_t>(i);
      ASSERT_EQ(out[i], c.bad && at >= 5 * 512 && at < 7 * 512 ? 0 : vol.at(at)) << at;
    }
    const std::vector<ByteRange> bad_met = c.bad ? std::vector<ByteRange>{{5 * 512, 1024}} : std::vector<ByteRange>{};
    EXPECT_EQ(unreadable.ranges(), bad_met);
    if (c.units == c.read && !c.bad) {
      EXPECT_EQ(vol.reads - before, 1);
    }
  }
}

TEST(UnreadableRangesTest, MergesWhatTouchesAndCountsEachByteOnce) {
  struct Case {
    std::vector<ByteRange> added;
    std::vector<ByteRange> kept;
  };
  const Case cases[] = {
      {{{0, 512}, {512, 512}}, {{0, 1024}}},                      // touching
      {{{1024, 512}, {0, 512}}, {{0, 512}, {1024, 512}}},         // apart, out of order
      {{{0, 1024}, {512, 1024}, {512, 100}}, {{0, 1536}}},        // overlapping and repeated
      {{{0, 512}, {2048, 512}, {256, 2048}}, {{0, 2560}}},        // one range bridging two
  };
  for (const Case& c : cases) {
    UnreadableRanges r;
    int64_t total = 0;
    for (const ByteRange& b : c.added) r.add(b.Offset, b.Length);
    for (const ByteRange& b : c.kept) total += b.Length;
    EXPECT_EQ(r.ranges(), c.kept);
    EXPECT_EQ(r.bytes(), total);
  }
  UnreadableRanges r;
  r.add(1024, 512);
  EXPECT_TRUE(r.overlaps(1500, 100));
  EXPECT_TRUE(r.overlaps(0, 1025));
  EXPECT_FALSE(r.overlaps(1536, 512));
  EXPECT_FALSE(r.overlaps(0, 1024));
  EXPECT_EQ(byte_count_text(24 * 1024), "24 KiB");
  EXPECT_EQ(byte_count_text(1536 * 1024), "1.5 MiB");
}

}  // namespace
}  // namespace vestrel
