/*
 * Scans a process's status text for its resident set and converts it to bytes.
 */
#include "testing/live/bench/process_memory.h"

#include <fstream>
#include <string>

namespace korvel::testing::live {

std::optional<std::uint64_t> processResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // A file that did not open fails the first getline, so the result is nullopt.
  std::string line;
  // "VmRSS:\t   12345 kB"; the file is a few dozen short lines.
  for (int lines = 0; lines < 200 && std::getline(status, line); ++lines) {
    if (line.rfind("VmRSS:", 0) != 0) continue;
    const std::size_t digits = line.find_first_of("0123456789");
    if (digits == std::string::npos) return std::nullopt;
    // stoull stops at the blank before "kB": 12345 becomes 12641280 bytes.
    return std::stoull(line.substr(digits)) * 1024;
  }
  return std::nullopt;
}

}  // namespace korvel::testing::live
