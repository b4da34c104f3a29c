#pragma once
// Work split between the calling thread and one more, for the few jobs over a million records where a
// second core shortens what the user waits for.
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace vestrel {

// Records below which a second thread costs more to start than it saves.
constexpr size_t kWorthASecondThread = size_t{1} << 16;

// The lane's part of starting at once on a core of its own: see SecondLane.
class LaneStart {
 public:
  // Called by the thread that made the lane, once it is made.
  void place(std::thread& lane) noexcept;
  // Called by the lane before its work.
  void settle() noexcept;

 private:
  std::atomic<bool> placed_{false};
  bool narrowed_ = false;
  std::byte cores_[128] = {};  // the cores the maker may use, for the lane to take back
};

// Work running on a thread of its own from construction until wait(), which gives its exception if it
// threw; it is waited for at the end of the scope too, since it may use the caller's data. Where no thread
// can be started, the work runs at once, on this thread.
class SecondLane {
 public:
  template <typename Work>
  explicit SecondLane(const Work& work) {
    try {
      lane_ = std::thread([this, work] {  // a copy: work may be a temporary
        start_.settle();
        try {
          work();
        } catch (...) {
          error_ = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      work();
      return;
    }
    start_.place(lane_);
  }
  SecondLane(const SecondLane&) = delete;
  SecondLane& operator=(const SecondLane&) = delete;
  ~SecondLane() {
    if (lane_.joinable()) lane_.join();
  }

  void wait() {
    if (lane_.joinable()) lane_.join();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  LaneStart start_;
  std::exception_ptr error_;
  std::thread lane_;
};

// Runs here while other runs on a second lane, and returns once both have ended; an exception from either
// comes out here (from here first). The two must not write to the same memory.
template <typename Here, typename Other>
void run_both(const Here& here, const Other& other) {
  SecondLane lane(other);
  here();
  lane.wait();
}

}  // namespace vestrel
