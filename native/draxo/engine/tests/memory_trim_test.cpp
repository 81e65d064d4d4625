// The trim after a burst, pass by pass on virtual time: the byte count of each supervision
// pass is given by the test and the trim is counted.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "native/draxo/engine/memory_trim.h"

namespace korvel::core::engine {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Byte counts seen one second apart, from the first pass on; answers the passes that trimmed.
std::vector<int> trimmedPasses(const std::vector<std::uint64_t>& totals, int* calls) {
  MemoryTrim trim([calls] { ++*calls; }, 8 * kMiB, 3s);
  const time::MonoTime start = time::MonoTime{} + 1h;
  std::vector<int> trimmed;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    if (trim.observe(totals[i], start + std::chrono::seconds(i))) trimmed.push_back(static_cast<int>(i));
  }
  return trimmed;
}

TEST(MemoryTrimTest, TrimsOnceWhenABusyPeriodTurnsQuiet) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> totals;
    std::vector<int> trimmed;
  };
  const std::uint64_t b = 100 * kMiB;
  const std::vector<Case> cases{
      // Busy for four passes, then quiet: one trim three seconds after the last bytes,
      // none on the idle passes after it.
      {"burst then idle", {0, 30 * kMiB, 60 * kMiB, b, b, b, b, b, b, b, b}, {6}},
      // Traffic never stops: no trim while busy.
      {"always busy", {0, 10 * kMiB, 20 * kMiB, 30 * kMiB, 40 * kMiB, 50 * kMiB, 60 * kMiB}, {}},
      // A pause shorter than the quiet time, then more traffic: still no trim.
      {"short pause", {0, b, b, b, 2 * b, 3 * b, 4 * b}, {}},
      // Idle from the start, or with only a trickle below the busy size: nothing to give back.
      {"idle", {5, 5, 5, 5, 5, 5, 5, 5}, {}},
      {"trickle", {0, 1000, 1000, 1000, 1000, 2000, 2000, 2000, 2000, 2000}, {}},
      // Two bursts with quiet after each: one trim per burst.
      {"two bursts", {0, b, b, b, b, 2 * b, 2 * b, 2 * b, 2 * b, 2 * b}, {4, 8}},
      // A new tunnel counts from zero again: its burst is measured from its own start.
      {"new tunnel", {0, b, b, b, b, b, 0, 20 * kMiB, 20 * kMiB, 20 * kMiB, 20 * kMiB}, {4, 10}},
  };
  for (const Case& c : cases) {
    int calls = 0;
    EXPECT_EQ(trimmedPasses(c.totals, &calls), c.trimmed) << c.name;
    EXPECT_EQ(calls, static_cast<int>(c.trimmed.size())) << c.name;
  }
}

}  // namespace
}  // namespace korvel::core::engine
