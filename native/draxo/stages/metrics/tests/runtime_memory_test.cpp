/*
 * Feeds hand-written status texts to the parser to check units, defaults and exact name matching,
 * then takes one live sample of the test process. The JSON form is compared as a whole string,
 * which fixes key order and number format.
 */
#include "native/draxo/stages/metrics/runtime_memory.h"

#include <gtest/gtest.h>

#include "lib/json/writer.h"

namespace korvel::core::stages {
namespace {

TEST(RuntimeMemoryTest, ReadsTheKernelAccount) {
  // Name and VmPeak are there to be passed over. The kB figures must come back in bytes: 132 kB is
  // 135168.
  const RuntimeMemorySnapshot snap = runtimeMemoryFromStatus(
      "Name:\tkorvel\nVmPeak:\t  900000 kB\nVmData:\t  123456 kB\nVmStk:\t     132 kB\n"
      "RssAnon:\t   20480 kB\nThreads:\t7\n");
  EXPECT_EQ(snap.managedBytes, 123456u * 1024);
  EXPECT_EQ(snap.heapObjectsBytes, 20480u * 1024);
  EXPECT_EQ(snap.stackBytes, 132u * 1024);
  EXPECT_EQ(snap.threads, 7);
  EXPECT_EQ(snap.osReleases, 0u);
}

TEST(RuntimeMemoryTest, MissingOrBrokenFieldsReadZeroAndAtLeastOneThread) {
  // In turn: no text at all, a zero count raised to 1, values that are not whole numbers, and a
  // longer name that merely starts with VmData.
  for (std::string_view text : {"", "Threads:\t0\n", "VmData: lots kB\nThreads: -3\n", "VmDataX:\t5 kB\n"}) {
    const RuntimeMemorySnapshot snap = runtimeMemoryFromStatus(text);
    EXPECT_EQ(snap.managedBytes, 0u) << text;
    EXPECT_EQ(snap.threads, 1) << text;
  }
}

TEST(RuntimeMemoryTest, SamplesThisProcess) {
  const RuntimeMemorySnapshot snap = readRuntimeMemory();
  EXPECT_GE(snap.threads, 1);
  EXPECT_EQ(snap.osReleases, 0u);
#ifdef __linux__
  // Real figures are expected only on Linux; elsewhere just the lower bound on threads and the
  // constant zero are checked.
  EXPECT_GT(snap.managedBytes, 0u);
  EXPECT_GT(snap.heapObjectsBytes, 0u);
#endif
}

TEST(RuntimeMemoryTest, KeysInOrder) {
  RuntimeMemorySnapshot snap;
  snap.managedBytes = 1;
  // gc_cpu_seconds is a double, so its zero is written 0.0 while the integers are written 0.
  EXPECT_EQ(json::writeCompact(snap.toJson(), json::Utf8Policy::RefuseInvalid).value(),
            R"({"managed_bytes":1,"heap_objects_bytes":0,"heap_free_bytes":0,"heap_released_bytes":0,)"
            R"("stack_bytes":0,"memory_limit_bytes":0,"gc_cycles":0,"gc_cpu_seconds":0.0,"gc_limiter_cycle":0,)"
            R"("threads":1,"os_releases":0})");
}

}  // namespace
}  // namespace korvel::core::stages
