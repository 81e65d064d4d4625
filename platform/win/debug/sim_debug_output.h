#pragma once

// SimDebugOutput: what the host's programs wrote to the debugger output, a facet of the
// shared SimHost. Text is split into lines at line feeds; a line without its feed yet waits
// for the rest.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform::win::sim {

class SimHost;

class SimDebugOutput {
 public:
  explicit SimDebugOutput(SimHost&) {}

  void write(std::string_view text);
  // The complete lines so far, without their line feeds.
  std::vector<std::string> lines() const;
  void clear();

 private:
  mutable std::mutex _mutex;
  std::vector<std::string> _lines;
  std::string _partial;
};

}  // namespace korvel::platform::win::sim
