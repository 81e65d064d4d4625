/*
 * Keeps a chosen number of threads computing from construction to destruction, and words both that
 * load and the machine's own averages for reports.
 */
#include "testing/live/bench/busy_load.h"

#include <cstdint>
#include <fstream>

namespace korvel::testing::live {

BusyLoad::BusyLoad(int threads) {
  for (int i = 0; i < threads; ++i) {
    _threads.emplace_back([this] {
      // Arithmetic whose result is kept, with a look at the stop between short stretches.
      std::uint64_t state = 1;
      // Relaxed order is enough, since the flag guards no other data.
      while (!_stop.load(std::memory_order_relaxed)) {
        for (int k = 0; k < 4096; ++k) state = state * 6364136223846793005ull + 1442695040888963407ull;
      }
      // The volatile store makes the result observable, so the compiler cannot drop the
      // arithmetic.
      volatile std::uint64_t kept = state;
      (void)kept;
    });
  }
}

BusyLoad::~BusyLoad() {
  _stop.store(true, std::memory_order_relaxed);
  for (std::thread& t : _threads) t.join();
}

std::string loadText(int threads) {
  if (threads == 0) return "load 0";
  const std::string n = std::to_string(threads);
  return "load " + n + " (" + n + " busy threads of the bench's own)";
}

std::string machineLoad() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  // A short or unreadable file fails the extraction as well.
  if (!(in >> one >> five >> fifteen)) return "unknown";
  return one + " " + five + " " + fifteen;
}

}  // namespace korvel::testing::live
