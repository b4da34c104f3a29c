#pragma once
// Work split between the calling thread and one more, for the few jobs over a million records where a
// second core shortens what the user waits for.
#include <cstddef>
#include <future>
#include <system_error>

namespace vestrel {

// Records below which a second thread costs more to start than it saves.
constexpr size_t kWorthASecondThread = size_t{1} << 16;

// Work running on a thread of its own from construction until wait(), which gives its exception if it
// threw; it is waited for at the end of the scope too, since it may use the caller's data. Where no thread
// can be started, the work runs at once, on this thread.
class SecondLane {
 public:
  template <typename Work>
  explicit SecondLane(const Work& work) {
    try {
      lane_ = std::async(std::launch::async, work);  // a copy: work may be a temporary
    } catch (const std::system_error&) {
      std::promise<void> done;
      lane_ = done.get_future();
      work();
      done.set_value();
    }
  }
  SecondLane(const SecondLane&) = delete;
  SecondLane& operator=(const SecondLane&) = delete;
  ~SecondLane() {
    if (lane_.valid()) lane_.wait();
  }

  void wait() {
    if (lane_.valid()) lane_.get();
  }

 private:
  std::future<void> lane_;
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
