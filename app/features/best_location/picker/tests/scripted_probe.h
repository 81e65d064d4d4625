#pragma once

// ScriptedProbe: a latency probe for the picker's tests that answers each location after a
// virtual delay with the latency it was given for it (none where it was told to fail, never
// where it was told to hang), and records what it was asked and how many measurements were
// in flight at most.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/locations/location_probe.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::testing {

class ScriptedProbe final : public LocationProbe {
 public:
  struct Answer {
    std::optional<time::Duration> latency;
    bool hang = false;
  };

  explicit ScriptedProbe(toolkit::async::Executor& executor, time::Duration delay = std::chrono::milliseconds(100))
      : _executor(executor), _delay(delay) {}

  // Locations without an answer get 40 ms.
  std::map<std::string, Answer> answers;
  std::vector<std::string> asked;
  int inFlight = 0;
  int mostInFlight = 0;
  bool closed = false;

  toolkit::async::Task<std::optional<time::Duration>> measure(VpnPackage package) override {
    const std::string location = package.location.value_or("");
    asked.push_back(location);
    ++inFlight;
    mostInFlight = std::max(mostInFlight, inFlight);
    const auto found = answers.find(location);
    const Answer answer = found == answers.end() ? Answer{std::chrono::milliseconds(40)} : found->second;
    toolkit::async::Completer<std::optional<time::Duration>> done(_executor);
    if (answer.hang) {
      // Kept, so that the measurement stays pending instead of breaking.
      _hanging.push_back(done);
    } else {
      _executor.postAfter(_delay, [this, done, answer] {
        --inFlight;
        done.tryComplete(answer.latency);
      });
    }
    return wait(done.future());
  }
  void close() override { closed = true; }

 private:
  static toolkit::async::Task<std::optional<time::Duration>> wait(toolkit::async::Future<std::optional<time::Duration>> f) {
    co_return co_await f;
  }

  toolkit::async::Executor& _executor;
  time::Duration _delay;
  std::vector<toolkit::async::Completer<std::optional<time::Duration>>> _hanging;
};

}  // namespace korvel::app::testing
