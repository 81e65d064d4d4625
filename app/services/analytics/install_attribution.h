#pragma once

// InstallAttribution: ties an installation's origin to the account. On this platform
// nothing captures or attaches an attribution, so the steps complete at once; what remains
// is the stored attribution for the sign-up request, which nothing in the app stores here.
//
//   co_await InstallAttribution::start();                     // once at start-up
//   InstallAttribution::attachIfSignedIn();                   // the account revision changed
//   std::optional<json::Json> extra = co_await InstallAttribution::signupPayload();
//
// The attach step is single-flight: a call while one runs gets the running one; once it
// completes the next call starts a new one. Runs on the app's event loop.

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class InstallAttribution {
 public:
  static constexpr const char* kAttributionKey = "install_attribution_v1";
  static constexpr const char* kReportedKey = "install_attribution_reported_v1";
  // The most of the stored attribution that is read.
  static constexpr std::size_t kMaxStoredBytes = 16 * 1024;

  // captureOnce, then attachIfSignedIn.
  static toolkit::async::Future<void> start();
  static toolkit::async::Future<void> captureOnce();
  static toolkit::async::Future<void> attachIfSignedIn();

  // The stored attribution object with "app_instance_id" when the analytics instance has
  // one; none once it was reported, when none is stored, when it is not an object or
  // anything fails on the way.
  static toolkit::async::Task<std::optional<json::Json>> signupPayload();
};

}  // namespace korvel::app
