#pragma once

// SimElevation: the shell's elevated start, simulated, a facet of the shared SimHost. Every
// call is recorded; the answer is scripted (by default the user accepts the prompt).
//
//   auto& elevation = host.facet<SimElevation>();
//   elevation.answerWith({.started = false, .lastError = 1223});   // the user refuses the prompt
//   elevation.launches();                        // {{u"C:\\Temp\\setup.exe", u"/S"}}

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/shell/elevation_port.h"

namespace korvel::platform::win::sim {

struct ElevatedLaunch {
  std::u16string file;
  std::u16string parameters;

  friend bool operator==(const ElevatedLaunch&, const ElevatedLaunch&) = default;
};

class SimElevation {
 public:
  explicit SimElevation(SimHost&) {}

  // What every later call answers.
  void answerWith(ElevatedStart result);
  // Every call made, in order, whatever it answered.
  std::vector<ElevatedLaunch> launches() const;

  ElevatedStart runElevated(const std::u16string& file, const std::u16string& parameters);

 private:
  mutable std::mutex _mutex;
  ElevatedStart _result{.started = true, .lastError = 0};
  std::vector<ElevatedLaunch> _launches;
};

}  // namespace korvel::platform::win::sim
