/*
 * Checks how work on a second lane reports back: an exception thrown there surfaces in the caller,
 * and on Linux the lane may use the same cores as its maker.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/two_lanes.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace vestrel {
namespace {

TEST(TwoLanes, ExceptionsComeOutOfTheWaitHereFirst) {
  SecondLane lane([] { throw std::runtime_error("lane"); });
  // The inner catch checks the message and throws on, so that EXPECT_THROW still sees the type.
  EXPECT_THROW(
      {
        try {
          lane.wait();
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(std::string(e.what()), "lane");
          throw;
        }
      },
      std::runtime_error);
  lane.wait();  // given once

  // With true both sides throw, and the caller's own exception wins.
  const auto both = [](bool here_throws) {
    try {
      run_both([&] { if (here_throws) throw std::runtime_error("here"); }, [] { throw std::runtime_error("other"); });
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(both(true), "here");
  EXPECT_EQ(both(false), "other");
}

#ifdef __linux__
// The lane is started on another core, then may run on every core its maker may use.
TEST(TwoLanes, TheLaneMayUseEveryCoreOfItsMaker) {
  cpu_set_t maker;
  ASSERT_EQ(sched_getaffinity(0, sizeof maker, &maker), 0);
  for (int i = 0; i < 20; ++i) {
    cpu_set_t lane_cores;
    // Cleared first, so a failed query in the lane leaves an empty set that cannot equal the
    // maker's.
    CPU_ZERO(&lane_cores);
    run_both([] {}, [&] { sched_getaffinity(0, sizeof lane_cores, &lane_cores); });
    EXPECT_TRUE(CPU_EQUAL(&lane_cores, &maker));
  }
}
#endif

}  // namespace
}  // namespace vestrel
