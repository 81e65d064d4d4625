#pragma once

// NopaySpeedProbe: the download speed the test drive's screens show, measured through the
// tunnel on the speed target, 3 s per request and 6 s in all.
//
//   std::optional<std::int64_t> mbps = co_await speedProbe.measure();

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/checks/nopay_checks.h"

namespace korvel::app {

class NopaySpeedProbe {
 public:
  static constexpr std::chrono::milliseconds kTimeout{3000};

  // Uses monotonic, log, probe and targets of `deps`.
  explicit NopaySpeedProbe(NopayChecksDeps deps = {});

  // Megabits per second, none on any failure or after 6 s; a value is logged as
  // "nopay_checks_result" {"run": "change", "via": "tunnel", "ms", "speed": {"mbps"}}.
  toolkit::async::Task<std::optional<std::int64_t>> measure();

 private:
  NopayChecksDeps _deps;
  std::string _url;
};

}  // namespace korvel::app
