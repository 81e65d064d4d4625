/*
 * Turns the device id into a SHA-256 hex hash and that hash into a stable bucket, so a percentage
 * selects the same devices every time. It also stores when a targeted request was last seen.
 */
#include "app/services/quality/speed/telemetry_sampling.h"

#include <memory>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/preferences/preferences.h"
#include "lib/crypto/bytes.h"
#include "lib/crypto/fnv1a.h"
#include "lib/crypto/sha256.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

Task<std::string> hashOfDeviceId() {
  Future<std::string> id = TrialOfferAnalytics::deviceId();
  const std::string deviceId = co_await id;
  co_return TelemetrySampling::deviceHashOf(deviceId);
}

// Failures end here in a log line, so a poll awaiting this still goes on to its requests.
Task<void> storeTargeted(time::WallTime at) {
  try {
    Future<std::shared_ptr<Preferences>> load = Preferences::getInstance();
    std::shared_ptr<Preferences> prefs = co_await load;
    Future<bool> stored = prefs->setInt(TelemetrySampling::kTargetedAtKey, time::toUnixMillis(at));
    co_await stored;
  } catch (...) {
    log::info("TelemetrySampling", "the targeted time was not stored");
  }
}

}  // namespace

Future<std::string> TelemetrySampling::deviceHash() { return hashOfDeviceId().future(); }

std::string TelemetrySampling::deviceHashOf(std::string_view deviceId) {
  return crypto::sha256Hex(crypto::asBytes(deviceId));
}

std::uint32_t TelemetrySampling::fnv1a32(std::string_view text) { return crypto::fnv1a32(text); }

// The suffix gives this feature its own spread of devices. The result is 0 to 99.
int TelemetrySampling::bucket(std::string_view deviceHash) {
  std::string text(deviceHash);
  text += ":auto_speed_test";
  return static_cast<int>(fnv1a32(text) % 100u);
}

// Bucket 9 is in at 10 percent but out at 9; raising the percentage only adds devices.
bool TelemetrySampling::includes(std::string_view deviceHash, int percentage) {
  return percentage > 0 && bucket(deviceHash) < percentage;
}

Future<void> TelemetrySampling::noteTargetedRequest(time::WallTime at) { return storeTargeted(at).future(); }

}  // namespace korvel::app
