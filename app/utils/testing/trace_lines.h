#pragma once

// The VPN trace lines a test captured (MyVPN::trace writes them under the tag "KorvelTrace"),
// without their tag, and whether one of them holds a fragment.

#include <string>
#include <vector>

#include "lib/log/capture.h"

namespace korvel::app::testing {

inline std::vector<std::string> traceLines(const log::ScopedLogCapture& logs) {
  static const std::string kPrefix = "[KorvelTrace] ";
  std::vector<std::string> out;
  for (const std::string& line : logs.formatted()) {
    if (line.starts_with(kPrefix)) out.push_back(line.substr(kPrefix.size()));
  }
  return out;
}

inline bool traceContains(const log::ScopedLogCapture& logs, const std::string& fragment) {
  for (const std::string& line : traceLines(logs)) {
    if (line.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace korvel::app::testing
