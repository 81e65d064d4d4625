#pragma once

// SwitchTiming: the step durations of one account switch, as the company accounts page sends
// them with its "business_account_switched" action: each mark appends "<label>:<ms>", the
// whole milliseconds since the previous mark (or the start).
//
//   SwitchTiming timing(clock);
//   co_await MyAPI::disconnectForAccountSwitch(timing.recorder());
//   timing.steps();        // {"vpn_status:12", "vpn_stop:340"}
//   timing.totalMs();

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/time/clock.h"

namespace korvel::app {

// Receives a step label; an empty one records nothing.
using SwitchMark = std::function<void(const std::string& label)>;

class SwitchTiming {
 public:
  explicit SwitchTiming(const time::Clock& clock);

  void mark(const std::string& label);
  // A recorder that marks on this object (which must outlive it).
  SwitchMark recorder();

  const std::vector<std::string>& steps() const { return _steps; }
  std::int64_t totalMs() const;

 private:
  const time::Clock& _clock;
  time::MonoTime _start;
  time::MonoTime _previous;
  std::vector<std::string> _steps;
};

}  // namespace korvel::app
