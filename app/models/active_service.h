#pragma once

// ActiveService: one VPN service of the signed-in account, as the backend's services list
// and configuration requests describe it. Immutable; built by fromJson, written by toJson,
// which gives back the object it was built from, so a cached service reads as it was
// received.
//
//   std::shared_ptr<const ActiveService> s = ActiveService::fromJson(object);  // throws
//   if (s->configurationVersion()) cache.get(owner, *s, "wireguard", false, isCurrent);

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

// A JSON value that does not describe a service.
class ActiveServiceFormatException : public toolkit::async::AppException {
 public:
  explicit ActiveServiceFormatException(std::string message)
      : AppException("ActiveServiceFormatException", std::move(message)) {}
};

class ActiveService {
 public:
  // Fails with ActiveServiceFormatException unless the value is an object with a text "id".
  static std::shared_ptr<const ActiveService> fromJson(const json::Json& value);
  const json::Json& toJson() const { return _json; }

  const std::string& id() const { return _id; }
  // "location"; blank when absent.
  const std::string& locationLabel() const { return _locationLabel; }
  // "ipv4"; empty when absent.
  const std::string& ipv4() const { return _ipv4; }
  // "renewal_date", as the backend gives it; empty when absent.
  const std::string& renewalDate() const { return _renewalDate; }
  // The free tier ("tier" or "vpn_tier" is "free"), or an id "free:saved" / "free:...".
  bool isFree() const { return _isFree; }
  // "configuration_version"; nothing when absent, null or not a text.
  const std::optional<std::string>& configurationVersion() const { return _configurationVersion; }
  // "configuration_summary": the entry holds a summary and the configuration is fetched apart.
  bool configurationSummary() const { return _configurationSummary; }
  // "protocols": the protocol entries, as given.
  const std::vector<json::Json>& protocols() const { return _protocols; }
  // "provisioning" and "operation": nothing when absent or null.
  const std::optional<json::Json>& provisioning() const { return _provisioning; }
  const std::optional<json::Json>& operation() const { return _operation; }

 private:
  ActiveService() = default;

  json::Json _json;
  std::string _id;
  std::string _locationLabel;
  std::string _ipv4;
  std::string _renewalDate;
  bool _isFree = false;
  std::optional<std::string> _configurationVersion;
  bool _configurationSummary = false;
  std::vector<json::Json> _protocols;
  std::optional<json::Json> _provisioning;
  std::optional<json::Json> _operation;
};

using ActiveServicePtr = std::shared_ptr<const ActiveService>;
using ActiveServiceList = std::vector<ActiveServicePtr>;

}  // namespace korvel::app
