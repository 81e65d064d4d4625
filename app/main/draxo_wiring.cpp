#include "app/main/draxo_wiring.h"

#include <utility>

#include "app/main/app_support_folder.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/draxo/backend/split_exit_notice.h"
#include "app/services/draxo/cache/draxo_cached_profile.h"
#include "app/services/draxo/cache/draxo_lease_ticket.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/endpoints/draxo_endpoints.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/failure/draxo_start_failure.h"
#include "app/services/draxo/options/draxo_start_options.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/quality/events/connection_events.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace channels = toolkit::channels;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The start options' members as the runner's channel carries them: texts, truth values and
// whole numbers (the only kinds the options hold).
Task<channels::EncodableMap> startOptionsFor(std::string serviceId, std::string deviceId) {
  const Future<json::Json> preparing = DraxoStartOptions::prepare(std::move(serviceId), std::move(deviceId));
  const json::Json options = co_await preparing;
  channels::EncodableMap map;
  if (!options.is_object()) co_return map;
  for (const auto& [key, value] : options.items()) {
    if (value.is_string()) {
      map.set(key, value.get<std::string>());
    } else if (value.is_boolean()) {
      map.set(key, value.get<bool>());
    } else if (value.is_number_integer()) {
      map.set(key, value.get<std::int64_t>());
    }
  }
  co_return map;
}

Task<> prepareForDevice(std::string serviceId, std::string deviceId) {
  const Future<json::Json> preparing = DraxoStartOptions::prepare(std::move(serviceId), std::move(deviceId));
  co_await preparing;
}

}  // namespace

DraxoVPNProtocol::NativeStartParts draxoNativeStartParts() {
  return {
      .prepareStartOptions = [](std::string serviceId,
                                std::string deviceId) { return startOptionsFor(std::move(serviceId), std::move(deviceId)).future(); },
      .stripLeaseTicket = [](const std::string& envelope) { return DraxoLeaseTicket::stripFrom(envelope); },
      .nativeStartFailure =
          [](const channels::ChannelError& error, time::Duration elapsed) {
            return DraxoStartFailure::nativeStartFailure(error, elapsed, DraxoVPNProtocol::estimatedClockSkew());
          },
      .nativeRefusal = [](time::Duration elapsed) { return DraxoStartFailure::nativeRefusal(elapsed); },
  };
}

void wireDraxo(const DraxoWiring& w) {
  DraxoProfileCache::configure({.files = w.files,
                                .cacheFolder = [] { return appCacheFolder(); },
                                .supportFolder = [] { return appSupportFolder(); },
                                .clock = w.clock});
  DraxoStartOptions::configure({.storage = w.secureStorage});
  DraxoEnrollment::configure({
      .revisionFor =
          [](const std::string& serviceId, const std::string&) {
            const DraxoProfileCache::Revision revision = DraxoProfileCache::revisionFor(serviceId);
            return std::make_pair(static_cast<std::int64_t>(revision.generation),
                                  static_cast<std::int64_t>(revision.service));
          },
      .storeProfile =
          [](const std::string& owner, const std::string& serviceId, const std::string& envelope) {
            std::optional<DraxoCachedProfile> profile =
                DraxoCachedProfile::fromEnvelope(envelope, owner, serviceId, std::nullopt, DraxoProfileCache::wallNow());
            if (!profile) return toolkit::async::makeReadyFuture();
            const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
            return DraxoProfileCache::store(std::move(*profile), [scope] { return scope.isCurrent(); });
          },
      // A company service's profile is kept warm only while the offline-first policy is on.
      .cacheWanted = [](const std::string&) { return OfflineFirstPolicy::enabled(); },
      // While the exchange runs, the start options are prepared from the service's kept
      // profile for the same key.
      .grantPrefetch =
          [](const std::string& serviceId, const std::string& keyId) {
            const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
            return DraxoVPNProtocol::_prefetchCanaryDuringConnect(serviceId, keyId,
                                                                  [scope] { return scope.isCurrent(); });
          },
      .prepareStartOptions = [](const std::string& serviceId,
                                const std::string& deviceId) { return prepareForDevice(serviceId, deviceId).future(); },
      // A replaced device key is a connection telemetry event.
      .keyRotated = [](const std::string& serviceId) { ConnectionEvents::draxoKeyRotated(serviceId); },
      .clock = w.clock,
  });
  // The revision call's unavailable split exits raise the home screen's exit notice.
  DraxoEndpoints::reportSplitUnavailable() = [](const std::string& serviceId, const json::Json& splitUnavailable) {
    SplitExitNotice::report(serviceId, SplitExitNotice::parseField(splitUnavailable));
  };
  DraxoVPNProtocol::configure({.messenger = w.messenger,
                               .clock = w.clock,
                               .workers = w.workers,
                               .random = nullptr,
                               .native = draxoNativeStartParts()});
}

}  // namespace korvel::app
