#pragma once

// Which of the broker's runtimes serves a handed carrier: each runtime has one thread, and a
// carrier with its session lives on one runtime from its handover to its close. A new
// carrier goes to the runtime that serves the fewest live carriers, so parallel carriers
// spread over the threads.

#include <cstddef>
#include <mutex>
#include <vector>

namespace korvel::testing::draxo_node {

// How many runtimes the broker runs on a machine of `hardwareThreads` (0: unknown): one per
// hardware thread, at most 8, at least 1.
std::size_t brokerRuntimeCount(unsigned hardwareThreads);

// The live carriers of each runtime. Called from any thread.
class CarrierPlacement {
 public:
  explicit CarrierPlacement(std::size_t runtimes);

  // The runtime that serves the fewest live carriers (ties: the lowest index), which now
  // serves one more.
  std::size_t place();
  // A carrier that `place` gave `runtime` has closed.
  void release(std::size_t runtime);
  std::size_t live(std::size_t runtime) const;

 private:
  mutable std::mutex _mutex;
  std::vector<std::size_t> _live;
};

}  // namespace korvel::testing::draxo_node
