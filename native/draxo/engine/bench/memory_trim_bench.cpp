// Resident memory after a burst of parallel transfers, kept by the allocator or given back
// by the engine's trim. Each round, 100 threads (as many streams at once, each thread with
// an arena of its own as the tunnel's pool threads get) take their share of buffers in
// 16 KiB blocks and free them again, small records of theirs staying; the process's resident size is read from
// /proc/self/statm at the peak, after the frees, and after MemoryTrim saw the burst
// followed by quiet passes. Medians of three rounds.
//
//   <build>/native/draxo/engine/korvel_draxo_memory_trim_bench [MiB per stream] [streams]

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "native/draxo/engine/memory_trim.h"

namespace {

using korvel::core::engine::MemoryTrim;

double residentMib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

using Blocks = std::vector<std::unique_ptr<char[]>>;

// Every stream holds `mib` in blocks at once, then frees them, each on its own thread; a
// small record after every 64 KiB outlives the burst (as a connection's state does), so
// the freed blocks lie between allocations still in use, where the allocator keeps them.
void burst(int streams, std::size_t mib, double& peak, std::vector<Blocks>& survivors) {
  constexpr std::size_t kBlock = 16 * 1024;
  std::vector<Blocks> held(static_cast<std::size_t>(streams));
  survivors.clear();
  survivors.resize(static_cast<std::size_t>(streams));
  std::vector<std::thread> threads;
  for (int i = 0; i < streams; ++i) {
    threads.emplace_back([&held, &survivors, i, mib] {
      auto& mine = held[static_cast<std::size_t>(i)];
      for (std::size_t b = 0; b < (mib << 20) / kBlock; ++b) {
        mine.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
        for (std::size_t p = 0; p < kBlock; p += 4096) mine.back()[p] = 1;
        if (b % 4 == 3) survivors[static_cast<std::size_t>(i)].push_back(std::make_unique<char[]>(64));
      }
    });
  }
  for (auto& t : threads) t.join();
  peak = residentMib();
  threads.clear();
  for (int i = 0; i < streams; ++i) {
    threads.emplace_back([&held, i] { held[static_cast<std::size_t>(i)].clear(); });
  }
  for (auto& t : threads) t.join();
}

double median(std::array<double, 3> v) {
  std::sort(v.begin(), v.end());
  return v[1];
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2;
  const int streams = argc > 2 ? std::atoi(argv[2]) : 100;
  std::array<double, 3> idle{}, peak{}, kept{}, trimmed{};
  for (int round = 0; round < 3; ++round) {
    idle[round] = residentMib();
    std::vector<Blocks> survivors;
    burst(streams, mib, peak[round], survivors);
    kept[round] = residentMib();
    // The supervision passes: the count moved during the burst, then stays.
    MemoryTrim trim;
    const auto start = korvel::time::MonoTime{} + std::chrono::hours(1);
    const std::uint64_t carried = static_cast<std::uint64_t>(streams) * (mib << 20);
    (void)trim.observe(0, start);
    (void)trim.observe(carried, start + std::chrono::seconds(1));
    bool done = false;
    for (int pass = 2; pass < 10 && !done; ++pass) done = trim.observe(carried, start + std::chrono::seconds(pass));
    trimmed[round] = residentMib();
    if (!done) std::fprintf(stderr, "the trim did not run\n");
  }
  std::printf("| %d streams x %zu MiB | RSS MiB |\n|---|---|\n", streams, mib);
  std::printf("| before the burst | %.1f |\n| at the peak | %.1f |\n", median(idle), median(peak));
  std::printf("| after the frees, no trim | %.1f |\n| after the trim | %.1f |\n", median(kept), median(trimmed));
  return 0;
}
