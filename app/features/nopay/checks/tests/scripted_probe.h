#pragma once

// A probe whose answers a test writes down per address, on virtual time: each head() waits
// its step's time on the executor's clock and answers the step's outcome. A step that times
// out waits the whole time-out it was given. The last step of an address repeats.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/checks/nopay_head_probe.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app::checks_testing {

struct ProbeStep {
  std::int64_t ms = 50;
  // None: the site answered as it should.
  std::optional<std::string> code;
  bool timesOut = false;
};

inline ProbeStep okAfter(std::int64_t ms) { return {.ms = ms}; }
inline ProbeStep failAfter(std::int64_t ms, std::string code) { return {.ms = ms, .code = std::move(code)}; }
inline ProbeStep timesOut() { return {.code = "timeout", .timesOut = true}; }

struct ProbeCall {
  std::string url;
  std::chrono::milliseconds timeout;
  // Virtual time of the call since the probe was made.
  std::chrono::milliseconds at;
};

class ScriptedProbe final : public NopayHeadProbe {
 public:
  ScriptedProbe() : _start(toolkit::async::detail::requireCurrentExecutor("probe").now()) {}

  std::map<std::string, std::deque<ProbeStep>> steps;
  std::vector<ProbeCall> calls;
  std::vector<ProbeCall> speedCalls;
  std::optional<std::int64_t> mbps;
  std::chrono::milliseconds speedTime{800};

  void script(const std::string& url, std::deque<ProbeStep> answers) { steps[url] = std::move(answers); }
  std::size_t callsTo(const std::string& url) const {
    std::size_t n = 0;
    for (const ProbeCall& call : calls) n += call.url == url ? 1 : 0;
    return n;
  }

  toolkit::async::Task<NopayHeadOutcome> head(std::string url, std::chrono::milliseconds timeout) override {
    calls.push_back({url, timeout, sinceStart()});
    const ProbeStep step = take(url);
    const std::chrono::milliseconds waited = step.timesOut ? timeout : std::chrono::milliseconds(step.ms);
    toolkit::async::Future<void> waiting = toolkit::async::delay(waited);
    co_await waiting;
    co_return NopayHeadOutcome{.ok = !step.code, .ms = waited.count(), .code = step.code};
  }

  toolkit::async::Task<std::optional<std::int64_t>> speed(std::string url, std::chrono::milliseconds timeout) override {
    speedCalls.push_back({url, timeout, sinceStart()});
    toolkit::async::Future<void> waiting = toolkit::async::delay(speedTime);
    co_await waiting;
    co_return mbps;
  }

 private:
  std::chrono::milliseconds sinceStart() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        toolkit::async::detail::requireCurrentExecutor("probe").now() - _start);
  }
  ProbeStep take(const std::string& url) {
    auto it = steps.find(url);
    if (it == steps.end() || it->second.empty()) return okAfter(50);
    ProbeStep step = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    return step;
  }

  time::MonoTime _start;
};

}  // namespace korvel::app::checks_testing
