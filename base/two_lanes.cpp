#include "base/two_lanes.h"

#ifdef __linux__
#include <pthread.h>
#include <sched.h>

#include <cstring>
#endif

namespace vestrel {

// Linux puts a new thread on the core of the thread that made it and moves it only when it next balances
// its cores, up to a few milliseconds later, while both wait their turn on one core. The lane is moved at
// once to another core the process may use, then given back every core the maker may use.
#ifdef __linux__
static_assert(sizeof(cpu_set_t) <= sizeof(std::byte[128]));

void LaneStart::place(std::thread& lane) noexcept {
  cpu_set_t cores;
  const int here = sched_getcpu();
  if (here >= 0 && pthread_getaffinity_np(pthread_self(), sizeof cores, &cores) == 0) {
    std::memcpy(cores_, &cores, sizeof cores);
    cpu_set_t others = cores;
    CPU_CLR(here, &others);
    narrowed_ = CPU_COUNT(&others) > 0 &&
                pthread_setaffinity_np(lane.native_handle(), sizeof others, &others) == 0;
  }
  placed_.store(true, std::memory_order_release);
}

void LaneStart::settle() noexcept {
  while (!placed_.load(std::memory_order_acquire)) std::this_thread::yield();
  if (!narrowed_) return;
  cpu_set_t cores;
  std::memcpy(&cores, cores_, sizeof cores);
  pthread_setaffinity_np(pthread_self(), sizeof cores, &cores);
}
#else
void LaneStart::place(std::thread&) noexcept { placed_.store(true, std::memory_order_release); }

void LaneStart::settle() noexcept {
  while (!placed_.load(std::memory_order_acquire)) std::this_thread::yield();
}
#endif

}  // namespace vestrel
