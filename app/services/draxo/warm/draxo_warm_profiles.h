#pragma once

// DraxoWarmProfiles: how far a Draxo connect leans on the profile cache. canaryEnvelope picks
// the envelope of a connect made from an enrollment descriptor: the verified warm copy when
// the cache may be used and the copy fits, else a pre-enrolled or freshly enrolled one.
// probeCanary asks the backend once, after a start from a freshly enrolled profile, whether
// the service answers revision questions (its canary mark), and keeps the started profile
// as the warm copy when it agrees with the backend. prefetchDuringConnect prepares the
// start options while the enrollment exchange still runs.
//
//   std::optional<DraxoCanaryChoice> c =
//       co_await DraxoWarmProfiles::canaryEnvelope({.serviceId = id, .keyId = key, .scope = scope, ...});
//   DraxoWarmProfiles::probeCanary(id, envelope, keyId);          // not awaited
//
// Warm use is allowed with the offline-first policy on, or for a personal service that no
// company scope claims. A warm copy that fails any check is dropped (its offline copy kept)
// so that the next connect enrolls. Runs on the app's event loop.

#include <functional>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

inline constexpr const char* kConnectOwnershipChanged = "DRAXO connect ownership changed";
inline constexpr const char* kCanaryProbeSkipped = "DRAXO profile cache probe skipped: ";

struct DraxoCanaryChoice {
  std::string envelope;
  bool hit = false;  // from the warm cache or pre-enrolled, not enrolled for this connect
};

// The checks of a warm copy that belong to the driver: its envelope verification and the
// saved-routing requirement.
struct DraxoWarmChecks {
  std::function<toolkit::async::Future<json::Json>(std::string envelope)> verify;
  std::function<toolkit::async::Future<bool>(std::string serviceId, std::string envelope, json::Json payload)>
      routingSatisfied;
};

struct DraxoCanaryRequest {
  std::string serviceId;
  std::string keyId;
  AccountRequestScope scope;
  bool allowCorporateKeyRotation = false;
  std::function<bool()> isCurrent;
  DraxoWarmChecks checks;
};

class DraxoWarmProfiles {
 public:
  static bool warmUseAllowed(bool offlineFirst, bool personal, bool companyScoped) {
    return offlineFirst || (personal && !companyScoped);
  }
  // Fails with a StateError kConnectOwnershipChanged when the scope or the attempt stops
  // being current at a check, and passes the enrollment's errors up.
  static toolkit::async::Future<std::optional<DraxoCanaryChoice>> canaryEnvelope(DraxoCanaryRequest request);
  // Never fails; a failure is a debug line.
  static toolkit::async::Future<void> probeCanary(std::string serviceId, std::string envelope, std::string keyId);
  // Whether the start options were prepared; never fails.
  static toolkit::async::Future<bool> prefetchDuringConnect(std::string serviceId, std::string keyId,
                                                            std::function<bool()> isCurrent);
};

}  // namespace korvel::app
