#pragma once

// DraxoStartOptions: the start options every native Draxo start and renewal hands to the
// core, built from the service's signed feature grant, the user's diagnostic mode, the
// battery saver and the service's carrier ports.
//
//   DraxoStartOptions::configure({.storage = secureStorage});
//   json::Json options = co_await DraxoStartOptions::prepare(serviceId, deviceId);
//   // {"features": "<start-options JSON text>", "force_draxo1": true}; {} for no options
//
// The grant is kept in secure storage under "draxo_grant_<service id>_<device id>" and
// fetched again at each prepare: while the stored one has more than 60 s to live it is used
// at once and replaced in storage when the fetch ends; otherwise the fetch is waited for
// (and the stored one, even expired, used when the fetch brings none). Concurrent fetches
// of one key are shared. The app reads the grant's payload without checking its signature
// (the core checks it). Nothing here fails towards its callers.
//
// The "features" text is the grant object with, in this order, "diagnostic_mode" (when the
// grant has "v2" and the mode is "d1" or "d2"), "battery_saver": true (when on) and
// "carrier_ports" (when the service has a list, even an empty one). A prepared start adds
// "protected_addresses", the IPv4 addresses of the backend the app talks to (when it knows
// any), so that no block rule of the tunnel cuts the app off its backend. Runs on the app's
// event loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoStartOptions {
 public:
  using FetchGrant = std::function<toolkit::async::Future<std::optional<std::string>>(const std::string& serviceId,
                                                                                     const std::string& deviceId)>;
  struct Config {
    std::shared_ptr<plugins::SecureStorage> storage;
    // Where grants come from; unset: the backend's features call.
    FetchGrant fetchGrant;
  };
  static void configure(Config config);
  // The configured storage; null until configured.
  static const std::shared_ptr<plugins::SecureStorage>& storage();
  // Forgets the configuration and the fetches in flight (tests, a new world).
  static void reset();

  // A stored grant with more life than this is used without waiting for the refresh.
  static constexpr time::Duration kFreshEnough = std::chrono::seconds(60);

  static std::string grantKey(const std::string& serviceId, const std::string& deviceId);

  // The options map of a start (possibly empty); an empty service id gives an empty map.
  static toolkit::async::Future<json::Json> prepare(std::string serviceId, std::string deviceId);

  // {"features": ...[, "force_draxo1": true]} as described above; carrierPorts none: no
  // "carrier_ports" member.
  static json::Json startOptions(const std::string& grantText, const std::vector<std::string>& features,
                                 const std::string& mode, bool batterySaver,
                                 const std::optional<std::vector<std::string>>& carrierPorts);

  // The IPv4 addresses of the backend the app talks to, in order and without repeats: every
  // known API host that is an IPv4 address itself, and the address the API's hosts connect
  // to in place of their names' (KORVEL_BACKEND_ADDRESS).
  static std::vector<std::string> backendAddresses();
  // The options with "protected_addresses": `addresses` added to their "features" object
  // (made when there is none); unchanged for no addresses or features that are no object.
  static json::Json withProtectedAddresses(json::Json options, const std::vector<std::string>& addresses);

  // The grant's payload "features" (text items, in order); empty on any problem.
  static std::vector<std::string> grantFeatures(const std::optional<std::string>& grantText);
  // The payload's "expires_at" in UTC; none on any problem.
  static std::optional<time::WallTime> grantExpiry(const std::optional<std::string>& grantText);

  // The grant of a service and device: the stored one, kept fresh as described above.
  static toolkit::async::Future<std::optional<std::string>> _grant(std::string serviceId, std::string deviceId);
  // The grant to use given the stored one and the refresh of its key.
  static toolkit::async::Future<std::optional<std::string>> loadGrant(
      std::optional<std::string> stored, std::function<toolkit::async::Future<std::optional<std::string>>()> refresh);
};

}  // namespace korvel::app
