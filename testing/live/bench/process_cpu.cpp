#include "testing/live/bench/process_cpu.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace korvel::testing::live {

std::optional<double> processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return std::nullopt;
  // A bounded read: the line is a few hundred bytes.
  std::string stat(4096, '\0');
  in.read(stat.data(), static_cast<std::streamsize>(stat.size()));
  stat.resize(static_cast<std::size_t>(in.gcount()));
  // The command name may hold blanks and parentheses: the fields start after the last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  const std::vector<std::string> after{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
  // after[0] is field 3 (state); utime and stime are fields 14 and 15.
  if (after.size() < 13) return std::nullopt;
  try {
    const double ticks = static_cast<double>(std::stoull(after[11]) + std::stoull(after[12]));
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace korvel::testing::live
