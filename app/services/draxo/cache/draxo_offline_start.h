#pragma once

// The offline copy of a Draxo start: remembering the profile a tunnel started with, and
// giving it back when the backend cannot be asked. The driver hands in its own envelope
// checks, so the copy passes exactly what a fresh profile passes.
//
//   co_await DraxoOfflineStart::remember(serviceId, envelope, isCurrent, keyId, owner);
//   std::optional<std::string> envelope = co_await DraxoOfflineStart::envelopeFor(
//       {.serviceId = id, .keyId = keyId, .owner = owner, .corporate = false, .isCurrent = attempt},
//       checks);

#include <functional>
#include <optional>
#include <string>

#include "app/services/caches/cache_currency.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoOfflineStart {
 public:
  static constexpr std::chrono::seconds kLeastRemaining{900};
  static constexpr const char* kSkippedLog = "DRAXO offline profile skipped: ";

  // The driver's checks of an envelope (DraxoVPNProtocol's verifyEnvelope,
  // profileMatchesService and routingSatisfiesSave).
  struct Checks {
    std::function<toolkit::async::Future<json::Json>(std::string envelope)> verify;
    std::function<bool(const json::Json& payload, const std::string& serviceId)> matchesService;
    std::function<toolkit::async::Future<bool>(std::string serviceId, std::string envelope, json::Json payload)>
        routingSatisfied;
  };

  struct Request {
    std::string serviceId;
    std::string keyId;
    std::string owner;       // the account scope's owner
    bool corporate = false;  // the service has a company account scope
    IsCurrent isCurrent;     // the connect attempt is still the current one
  };

  // Stores the envelope as the service's offline copy, bound to keyId and owner, while
  // isCurrent holds and the service's cache revision is unchanged. Never fails.
  static toolkit::async::Future<void> remember(std::string serviceId, std::string envelope, IsCurrent isCurrent,
                                               std::string keyId, std::string owner);
  // The envelope to start with offline, or none. A copy that fails a check is logged and
  // dropped (both copies of the service). Never fails.
  static toolkit::async::Future<std::optional<std::string>> envelopeFor(Request request, Checks checks);
};

}  // namespace korvel::app
