#pragma once

// SplitBlockedSites: the sites the Draxo tunnel blocked, read from the blocked-notice start
// when it has the history, else from the runner over "app.korvelvpn/draxo" ("blockedEvents"
// reads the tunnel core's history, "clearBlockedEvents" empties it; the runner answers "[]"
// while the core is not loaded).
//
//   SplitBlockedSites::configure({.messenger = &messenger});   // the app's wiring
//   std::vector<BlockedSite> sites = co_await SplitBlockedSites::fetch();   // never fails
//   SplitBlockedSites::lastAvailability();   // "available", "pending" or "unavailable"
//   co_await SplitBlockedSites::clear();   // fails when the runner did not confirm
//
// fetch takes the start's events when its availability reads "available" after its fetch;
// otherwise the runner's text (read through the bounded JSON reader); a runner that gives
// no text leaves the start's availability as the last one, a text makes it "available"; any
// failure gives an empty list and "unavailable". Runs on the app's event loop.

#include <optional>
#include <string>
#include <vector>

#include "app/models/blocked_site.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

class SplitBlockedSites {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/draxo";
  static constexpr const char* kAvailable = "available";
  static constexpr const char* kPending = "pending";
  static constexpr const char* kUnavailable = "unavailable";

  struct Config {
    // The runner's end; none: the runner gives no history.
    toolkit::channels::BinaryMessenger* messenger = nullptr;
  };
  static void configure(Config config);

  static toolkit::async::Future<std::vector<BlockedSite>> fetch();
  static toolkit::async::Future<void> clear();
  static toolkit::async::Future<bool> notificationsOn();
  static toolkit::async::Future<void> setNotifications(bool on);
  // The availability the last fetch found; "pending" before any.
  static const std::string& lastAvailability();

  // "clearBlockedEvents" (clear) or "blockedEvents" on the runner: the text it answered, or
  // none for any failure (no runner, a method it does not serve, an answer not a text).
  static toolkit::async::Task<std::optional<std::string>> _device(bool clear = false);
};

}  // namespace korvel::app
