#pragma once

// Load of the benchmark's own beside its measures (korvel_live_bench --load=N): N threads
// that spin without pause, pinned nowhere, so that the legs share the cores with them as
// with a busy machine's other work and their ratios can be read under load.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace korvel::testing::live {

class BusyLoad {
 public:
  // Starts `threads` busy loops at once; none for 0.
  explicit BusyLoad(int threads);
  // Stops and joins them.
  ~BusyLoad();
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;

 private:
  std::atomic<bool> _stop{false};
  std::vector<std::thread> _threads;
};

// What a table says of the load: "load N (N busy threads of the bench's own)", "load 0" for none.
std::string loadText(int threads);

// The machine's load averages over 1, 5 and 15 minutes as /proc/loadavg gives them, or
// "unknown".
std::string machineLoad();

}  // namespace korvel::testing::live
