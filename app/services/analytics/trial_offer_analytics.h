#pragma once

// TrialOfferAnalytics: the analytics journal's app-open records and the install's analytics
// device id. Nothing is journalled yet: the app-open record and the flush complete at once.
//
//   std::string id = co_await TrialOfferAnalytics::deviceId();   // a UUID v4, kept
//
// The device id is the preference "analytics_device_id" when it holds a valid UUID, else a
// new random (version 4) UUID written there first. One load serves every caller; a load
// that failed is tried again at the next call. Runs on the app's event loop.

#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class TrialOfferAnalytics {
 public:
  static constexpr const char* kDeviceIdKey = "analytics_device_id";

  static toolkit::async::Future<void> recordAppOpen(bool coldStart) {
    (void)coldStart;
    return toolkit::async::makeReadyFuture();
  }
  static toolkit::async::Future<void> flush() { return toolkit::async::makeReadyFuture(); }
  // A screen was shown ("server_settings", ...); journalled with the app-open records.
  static void screenView(const std::string& screen) { (void)screen; }

  static toolkit::async::Future<std::string> deviceId();
  // Forgets the loaded id (tests, a new world).
  static void reset();
};

}  // namespace korvel::app
