#include "app/services/saved_accounts/switch_timing.h"

namespace korvel::app {

namespace {

std::int64_t wholeMs(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

}  // namespace

SwitchTiming::SwitchTiming(const time::Clock& clock)
    : _clock(clock), _start(clock.now()), _previous(_start) {}

void SwitchTiming::mark(const std::string& label) {
  const time::MonoTime now = _clock.now();
  _steps.push_back(label + ":" + std::to_string(wholeMs(now - _previous)));
  _previous = now;
}

SwitchMark SwitchTiming::recorder() {
  return [this](const std::string& label) { mark(label); };
}

std::int64_t SwitchTiming::totalMs() const { return wholeMs(_clock.now() - _start); }

}  // namespace korvel::app
