#pragma once

// NopayPostEndNet: once a test drive has ended and its tunnel is gone, whether the device's
// own network answers: the connectivity check and the national site probed at once (3 s
// each), once more after 2 s when both failed quickly. Logged as "nopay_post_end_net".
//
//   bool online = co_await postEnd.run();

#include <chrono>
#include <string>

#include "app/features/nopay/checks/nopay_checks.h"

namespace korvel::app {

class NopayPostEndNet {
 public:
  static constexpr std::chrono::milliseconds kTimeout{3000};
  static constexpr std::chrono::milliseconds kRetryDelay{2000};
  // A first round that failed faster than this is tried once more.
  static constexpr std::chrono::milliseconds kQuickFailure{500};

  // Uses monotonic, log, probe, delay and targets of `deps`.
  explicit NopayPostEndNet(NopayChecksDeps deps = {});

  toolkit::async::Task<bool> run();

 private:
  NopayChecksDeps _deps;
  std::string _first;
  std::string _national;
};

}  // namespace korvel::app
