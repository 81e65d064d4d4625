#pragma once

// NopayBaseMemory: the base the test-drive API last reached, reused for 600 s of monotonic
// time after it won a race so that ordinary calls cost one request. A try that fails on the
// remembered base forgets it; every race with a winner replaces it (last writer wins).
//
//   if (auto base = memory.fresh(clock.monotonic())) use(*base);
//   memory.remember(winner, clock.monotonic());

#include <chrono>
#include <optional>
#include <string>

#include "app/features/nopay/api/transport/nopay_base.h"
#include "lib/time/clock.h"

namespace korvel::app {

class NopayBaseMemory {
 public:
  static constexpr time::Duration kReuseFor = std::chrono::seconds(600);

  // The remembered base while less than 600 s have passed since it won.
  std::optional<NopayBase> fresh(time::Duration now) const;
  void remember(NopayBase base, time::Duration wonAt);
  // Forgets the remembered base when its URL is `url`.
  void forget(const std::string& url);
  const std::optional<NopayBase>& current() const { return _base; }

 private:
  std::optional<NopayBase> _base;
  time::Duration _wonAt{};
};

}  // namespace korvel::app
