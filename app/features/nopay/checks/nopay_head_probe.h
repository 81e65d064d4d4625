#pragma once

// NopayHeadProbe: the two network probes the route checks are made of. HttpNopayHeadProbe
// (http_nopay_head_probe.h) is the one that goes over the network; the checks take the
// interface so that their timing rules can be driven on virtual time.
//
//   NopayHeadOutcome o = co_await probe->head("https://site.example/", 3s);
//   std::optional<std::int64_t> mbps = co_await probe->speed(targets.speed, 1500ms);

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/features/nopay/checks/nopay_check_result.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class NopayHeadProbe {
 public:
  virtual ~NopayHeadProbe() = default;
  // A HEAD request without redirects; never fails: every failure is an outcome with a code.
  virtual toolkit::async::Task<NopayHeadOutcome> head(std::string url, std::chrono::milliseconds timeout) = 0;
  // Download speed in whole megabits per second, none when nothing could be measured; never
  // fails.
  virtual toolkit::async::Task<std::optional<std::int64_t>> speed(std::string url,
                                                                   std::chrono::milliseconds timeout) = 0;
};

}  // namespace korvel::app
