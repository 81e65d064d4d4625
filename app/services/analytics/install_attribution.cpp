/*
 * Builds the extra sign-up data from two preferences, a reported flag and a stored JSON text, and
 * runs the attribution steps in order. The start coroutine awaits the capture step before it asks
 * for the attach step. The payload path only reads: it neither sets the flag nor removes the
 * stored text.
 */
#include "app/services/analytics/install_attribution.h"

#include <memory>

#include "app/services/analytics/ga4_app_instance.h"
#include "app/services/analytics/single_flight.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;

// Nothing is attached on this platform.
Future<void> attachStep() { return toolkit::async::makeReadyFuture(); }

SingleFlight& attaching() {
  static auto* flight = new SingleFlight;
  return *flight;
}

toolkit::async::Task<void> startTask() {
  Future<void> captured = InstallAttribution::captureOnce();
  co_await captured;
  Future<void> attached = InstallAttribution::attachIfSignedIn();
  co_await attached;
}

toolkit::async::Task<std::optional<json::Json>> payloadTask() {
  try {
    Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await loading;
    if (prefs->getBool(InstallAttribution::kReportedKey).value_or(false)) co_return std::nullopt;
    const std::optional<std::string> stored = prefs->getString(InstallAttribution::kAttributionKey);
    if (!stored) co_return std::nullopt;
    // An array or a bare number parses but is turned away below, as the instance id is set by key
    // and needs an object.
    std::optional<json::Json> payload = json::readBounded(*stored, InstallAttribution::kMaxStoredBytes);
    if (!payload || !payload->is_object()) co_return std::nullopt;
    if (std::optional<std::string> instance = Ga4AppInstance::peekInstanceId(); instance && !instance->empty()) {
      (*payload)["app_instance_id"] = *instance;
    }
    co_return payload;
  } catch (...) {
    // Sign-up goes on without the extra data: a failure of the preferences or of parsing ends as
    // none, not as an exception in the caller.
    co_return std::nullopt;
  }
}

}  // namespace

Future<void> InstallAttribution::start() { return startTask().future(); }

Future<void> InstallAttribution::captureOnce() { return toolkit::async::makeReadyFuture(); }

Future<void> InstallAttribution::attachIfSignedIn() { return attaching().run(attachStep); }

toolkit::async::Task<std::optional<json::Json>> InstallAttribution::signupPayload() { return payloadTask(); }

}  // namespace korvel::app
