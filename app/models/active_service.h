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
#include <string_view>
#include <vector>

#include "app/models/service_protocol.h"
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
  // "ipv6" and "relay_ipv4"; empty when absent.
  const std::string& ipv6() const { return _ipv6; }
  const std::string& relayIpv4() const { return _relayIpv4; }
  // "split_tunneling": true only for a JSON true.
  bool splitTunneling() const { return _splitTunneling; }
  // "renewal_date", as the backend gives it; empty when absent.
  const std::string& renewalDate() const { return _renewalDate; }
  // The free tier ("service_tier", "vpn_tier" or "tier" is "free"), or an id "free:saved" /
  // "free:...".
  bool isFree() const { return _isFree; }
  // A shared seat: one of those tiers is "shared".
  bool isShared() const { return _isShared; }
  // "access": "owner" when absent; "guest", "corporate", "external", ...
  const std::string& access() const { return _access; }
  // "corporate_organization_id" as text; none when absent, null or blank.
  const std::optional<std::string>& corporateOrganizationId() const { return _corporateOrganizationId; }
  // A company service: access "corporate" or a company organisation id.
  bool isCorporate() const { return _access == "corporate" || _corporateOrganizationId.has_value(); }
  // A guest's service, or a company service.
  bool isGuest() const { return _access == "guest" || isCorporate(); }
  // Whether the service may be used with the protocol of this backend name: every protocol on
  // a personal service; on a shared, free or company service only "korvel-draxo" (compared
  // trimmed and lower-cased).
  bool allowsVpnProtocol(std::string_view backendName) const;
  // The service must enrol the device before it starts: the id "free:saved", or some entry's
  // "config_json" artefact (standard base64, then UTF-8) says "enrollment_required" is true.
  // Entries that do not decode are skipped.
  bool enrollmentRequired() const;
  // "config_base64": the legacy base64 WireGuard profile; none when absent or not a text.
  const std::optional<std::string>& configBase64() const { return _configBase64; }
  // "protocol_id" and "selected_protocol_id": none when absent or not a text.
  const std::optional<std::string>& protocolId() const { return _protocolId; }
  const std::optional<std::string>& selectedProtocolId() const { return _selectedProtocolId; }
  // "dns_servers", each element as text; empty when absent or not a list.
  const std::vector<std::string>& dnsServers() const { return _dnsServers; }
  // "configuration_version"; nothing when absent, null or not a text.
  const std::optional<std::string>& configurationVersion() const { return _configurationVersion; }
  // "configuration_summary": the entry holds a summary and the configuration is fetched apart.
  bool configurationSummary() const { return _configurationSummary; }
  // "protocols": the protocol entries, as given.
  const std::vector<json::Json>& protocols() const { return _protocols; }
  // The protocol entries that read: elements that are no object, and entries that cannot be
  // read (an "artefact_kinds" that is no list), are left out and the rest kept.
  const std::vector<ServiceProtocol>& serviceProtocols() const { return _serviceProtocols; }
  // "provisioning" and "operation": nothing when absent or null.
  const std::optional<json::Json>& provisioning() const { return _provisioning; }
  const std::optional<json::Json>& operation() const { return _operation; }

 private:
  ActiveService() = default;

  json::Json _json;
  std::string _id;
  std::string _locationLabel;
  std::string _ipv4;
  std::string _ipv6;
  std::string _relayIpv4;
  bool _splitTunneling = false;
  std::string _renewalDate;
  bool _isFree = false;
  bool _isShared = false;
  std::string _access;
  std::optional<std::string> _corporateOrganizationId;
  std::optional<std::string> _configBase64;
  std::optional<std::string> _protocolId;
  std::optional<std::string> _selectedProtocolId;
  std::vector<std::string> _dnsServers;
  std::optional<std::string> _configurationVersion;
  bool _configurationSummary = false;
  std::vector<json::Json> _protocols;
  std::vector<ServiceProtocol> _serviceProtocols;
  std::optional<json::Json> _provisioning;
  std::optional<json::Json> _operation;
};

using ActiveServicePtr = std::shared_ptr<const ActiveService>;
using ActiveServiceList = std::vector<ActiveServicePtr>;

}  // namespace korvel::app
