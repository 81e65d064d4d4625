#include "app/services/analytics/trial_offer_analytics.h"

#include <memory>
#include <optional>

#include "app/services/preferences/preferences.h"
#include "lib/crypto/uuid.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

std::optional<Future<std::string>>& loading() {
  static auto* load = new std::optional<Future<std::string>>;  // process-wide, never freed
  return *load;
}

Task<std::string> loadDeviceId() {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (std::optional<std::string> stored = prefs->getString(TrialOfferAnalytics::kDeviceIdKey);
      stored && crypto::isUuidText(*stored)) {
    co_return *stored;
  }
  std::string fresh = crypto::uuidV4();
  // A write the storage did not keep still names this install for the rest of the run.
  (void)co_await prefs->setString(TrialOfferAnalytics::kDeviceIdKey, fresh);
  co_return fresh;
}

}  // namespace

Future<std::string> TrialOfferAnalytics::deviceId() {
  std::optional<Future<std::string>>& load = loading();
  if (load && !(load->isReady() && load->hasError())) return *load;
  load = loadDeviceId().future();
  return *load;
}

void TrialOfferAnalytics::reset() { loading().reset(); }

}  // namespace korvel::app
