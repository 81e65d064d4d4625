#pragma once

// The collaborators the small local stores share: the clock that says "now", the machine's
// offset from UTC for the stores that keep local times, and the key of the signed-in
// account. One process-wide context, replaced as a whole by the app's entry (or a test).
//
//   LocalStoreContext::set({.clock = &clock, .accountKey = [] { return api.accountKey(); }});
//   time::WallTime now = LocalStoreContext::get().clock->wallNow();

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {
class AccountRevision;
}

namespace korvel::app {

struct LocalStoreContext {
  // Never null once set; the machine's clock by default.
  const time::Clock* clock = nullptr;
  // East of UTC; the machine's zone is not read above the platform, so the entry hands it in.
  std::function<std::chrono::minutes()> localUtcOffset;
  // The owner claim of the current access token; none when signed out or the claim is empty.
  std::function<std::optional<std::string>()> accountKey;
  // The account revision of the API client; null until the client exists.
  AccountRevision* accountRevision = nullptr;

  static const LocalStoreContext& get();
  // Missing members fall back to the defaults (system clock, UTC, signed out).
  static void set(LocalStoreContext context);
  static void reset() { set({}); }

  time::WallTime wallNow() const { return clock->wallNow(); }
  std::chrono::minutes utcOffset() const { return localUtcOffset ? localUtcOffset() : std::chrono::minutes{0}; }
  std::optional<std::string> currentAccountKey() const;
};

}  // namespace korvel::app
