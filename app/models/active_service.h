#pragma once

// ActiveService: one VPN service of the signed-in account (a bought location, a seat shared
// with the user, a company service, an imported outside server, a free-tier pair or a free
// test drive) as the backend's services list and configuration requests describe it, and as
// the caches keep it. Immutable and shared by pointer; identified by its id alone.
//
//   ActiveServicePtr s = ActiveService::fromJson(object);   // throws only for a bad record
//   if (s->allowsVpnProtocol("wireguard")) ...
//   cache.save(s->toJson());                                 // reads back to an equal value
//
// fromJson reads leniently: an absent or null key gives its default, texts take numbers and
// booleans in their text form, a flag is true only for the JSON boolean true, and nested
// records are read by their own readers. toJson writes a normalised record without optional
// keys that are none or empty, and carries over the keys this model does not know, so that
// what a newer backend adds survives a round through the cache.
//
// The same file holds LocalizedName and ConsumerVpnTier.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/app_route_preset.h"
#include "app/models/autofix/connection_health.h"
#include "app/models/free_tier/free_domestic_policy.h"
#include "app/models/service_operation.h"
#include "app/models/service_protocol.h"
#include "app/models/share_load.h"
#include "app/models/split_exit_status.h"
#include "lib/json/json.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

// A JSON value that does not describe a service: no object, no id (a text that is not empty,
// or an integer, read as its decimal text), or a member of the wrong type where the record
// cannot be read around it (a non-boolean address-family switch).
class ActiveServiceFormatException : public toolkit::async::AppException {
 public:
  explicit ActiveServiceFormatException(std::string message)
      : AppException("ActiveServiceFormatException", std::move(message)) {}
};

enum class ConsumerVpnTier { free, personal, shared };

// "free", "personal", "shared".
std::string_view wireName(ConsumerVpnTier tier);

// A name in one language: the language code as sent ("en", "ru", "pt_BR") and the name.
struct LocalizedName {
  std::string lang;
  std::string name;

  json::Json toJson() const { return json::Json{{"lang", lang}, {"name", name}}; }
  friend bool operator==(const LocalizedName&, const LocalizedName&) = default;
};

// Every field of a service, with the defaults of a record that names nothing. Built by
// fromJson, or by the one construction outside it (the free tier's own service) through
// ActiveService::create.
struct ActiveServiceFields {
  ConsumerVpnTier serviceTier = ConsumerVpnTier::personal;
  std::optional<FreeDomesticPolicy> freeDomesticPolicy;
  std::string vpnTier = "personal";
  std::optional<std::string> configurationVersion;
  bool configurationSummary = false;
  bool splitTunneling = false;
  std::vector<AppRoutePreset> sharedAppPresets;
  std::string id;
  std::string location;
  std::optional<std::string> serverRegion;
  std::string flag;
  std::vector<LocalizedName> countryNames;
  std::vector<LocalizedName> cityNames;
  std::string label;
  std::optional<std::string> ipv4;
  std::optional<std::string> ipv6;
  bool ipv6Available = false;
  bool ipv4DisableAvailable = false;
  bool ipv4Enabled = true;
  bool ipv6Enabled = false;
  std::vector<std::string> dnsServers;
  std::optional<std::string> configBase64;
  std::optional<std::string> qrBase64;
  // The protocol entries, each an object as the backend gave it.
  std::vector<json::Json> protocols;
  std::optional<std::string> protocolId;
  std::optional<std::string> selectedProtocolId;
  std::string dateRenews;
  std::string paidUntil;
  std::string billingMode;
  bool autoRenew = false;
  std::string billingIssue;
  std::string accessUntil;
  std::string trialUntil;
  std::string access = "owner";
  std::optional<std::string> corporateOrganizationId;
  std::optional<std::string> corporateCompanyName;
  std::optional<std::string> sharedBy;
  std::int64_t shareId = 0;
  bool relayEnabled = false;
  bool relayBillingSupported = false;
  std::optional<std::string> relayStatus;
  std::optional<std::string> relayLocation;
  std::optional<std::string> relayEntryCityId;
  std::optional<std::string> relayIpv4;
  std::vector<json::Json> relayProtocols;
  std::optional<std::string> relayAddonPrice;
  std::optional<std::string> relayCurrency;
  std::optional<ServiceProvisioning> provisioning;
  std::optional<ShareLoad> shareLoad;
  std::optional<ConnectionHealth> connectionHealth;
  std::optional<SplitExitStatus> splitExit;
  std::optional<ServiceOperation> operation;
  bool isRuAutoPairEntry = false;
  std::optional<std::int64_t> pairedExitServiceId;
  std::optional<std::string> entryKind;
  bool entryFreeForever = false;
  std::optional<std::int64_t> entrySpeedLimitMbps;
  std::optional<std::string> entryCity;
  std::optional<std::string> entryCityMode;
  // Members of the record that none of the fields above reads, written back as they came.
  json::Json otherMembers = json::Json::object();
};

class ActiveService {
 public:
  // Reads one record. A missing or unreadable "received_at" of its provisioning is `now`.
  static std::shared_ptr<const ActiveService> fromJson(const json::Json& value, time::MicroTime now);
  // The same at the current executor's wall-clock time.
  static std::shared_ptr<const ActiveService> fromJson(const json::Json& value);
  // A service from its fields: the label and the entry fields are normalised as fromJson
  // leaves them (label and entry kind trimmed, entry city and mode trimmed and lower case,
  // blank ones none).
  static std::shared_ptr<const ActiveService> create(ActiveServiceFields fields);

  // The normalised record, in a fixed key order; members this model does not know follow.
  const json::Json& toJson() const { return _json; }
  const ActiveServiceFields& fields() const { return _f; }

  ConsumerVpnTier serviceTier() const { return _f.serviceTier; }
  const std::optional<FreeDomesticPolicy>& freeDomesticPolicy() const { return _f.freeDomesticPolicy; }
  // "vpn_tier" as the backend sends it; "personal" when absent.
  const std::string& vpnTier() const { return _f.vpnTier; }
  const std::optional<std::string>& configurationVersion() const { return _f.configurationVersion; }
  // The record is a summary: its protocol configurations are fetched apart before a connect.
  bool configurationSummary() const { return _f.configurationSummary; }
  bool splitTunneling() const { return _f.splitTunneling; }
  const std::vector<AppRoutePreset>& sharedAppPresets() const { return _f.sharedAppPresets; }
  const std::string& id() const { return _f.id; }
  // "location": the slug or name, often with a variant suffix ("frankfurt-2").
  const std::string& location() const { return _f.location; }
  const std::string& locationLabel() const { return _f.location; }
  const std::optional<std::string>& serverRegion() const { return _f.serverRegion; }
  // Two-letter country code in any case, as sent.
  const std::string& flag() const { return _f.flag; }
  const std::vector<LocalizedName>& countryNames() const { return _f.countryNames; }
  const std::vector<LocalizedName>& cityNames() const { return _f.cityNames; }
  // Trimmed.
  const std::string& label() const { return _f.label; }
  // The server's addresses; empty when absent.
  const std::string& ipv4() const { return valueOrEmpty(_f.ipv4); }
  const std::string& ipv6() const { return valueOrEmpty(_f.ipv6); }
  // The same, none when absent.
  const std::optional<std::string>& ipv4Value() const { return _f.ipv4; }
  const std::optional<std::string>& ipv6Value() const { return _f.ipv6; }
  const std::optional<std::string>& relayIpv4Value() const { return _f.relayIpv4; }
  bool ipv6Available() const { return _f.ipv6Available; }
  bool ipv4DisableAvailable() const { return _f.ipv4DisableAvailable; }
  bool ipv4Enabled() const { return _f.ipv4Enabled; }
  bool ipv6Enabled() const { return _f.ipv6Enabled; }
  const std::vector<std::string>& dnsServers() const { return _f.dnsServers; }
  // The legacy base64 WireGuard profile.
  const std::optional<std::string>& configBase64() const { return _f.configBase64; }
  const std::optional<std::string>& qrBase64() const { return _f.qrBase64; }
  // The protocol entries as given (objects only), and those that read.
  const std::vector<json::Json>& protocols() const { return _f.protocols; }
  const std::vector<ServiceProtocol>& serviceProtocols() const { return _serviceProtocols; }
  const std::optional<std::string>& protocolId() const { return _f.protocolId; }
  const std::optional<std::string>& selectedProtocolId() const { return _f.selectedProtocolId; }
  const std::string& dateRenews() const { return _f.dateRenews; }
  // "date_renews", else the older "renewal_date" some answers still carry.
  const std::string& renewalDate() const { return _renewalDate; }
  const std::string& paidUntil() const { return _f.paidUntil; }
  const std::string& billingMode() const { return _f.billingMode; }
  bool autoRenew() const { return _f.autoRenew; }
  const std::string& billingIssue() const { return _f.billingIssue; }
  const std::string& accessUntil() const { return _f.accessUntil; }
  const std::string& trialUntil() const { return _f.trialUntil; }
  // "owner" when absent; "guest", "corporate", "external". Trimmed and lower case.
  const std::string& access() const { return _f.access; }
  // A blank organisation id counts as none.
  const std::optional<std::string>& corporateOrganizationId() const { return _f.corporateOrganizationId; }
  const std::optional<std::string>& corporateCompanyName() const { return _f.corporateCompanyName; }
  const std::optional<std::string>& sharedBy() const { return _f.sharedBy; }
  std::int64_t shareId() const { return _f.shareId; }
  bool relayEnabled() const { return _f.relayEnabled; }
  bool relayBillingSupported() const { return _f.relayBillingSupported; }
  const std::optional<std::string>& relayStatus() const { return _f.relayStatus; }
  const std::optional<std::string>& relayLocation() const { return _f.relayLocation; }
  const std::optional<std::string>& relayEntryCityId() const { return _f.relayEntryCityId; }
  // The relay's address; empty when absent.
  const std::string& relayIpv4() const { return valueOrEmpty(_f.relayIpv4); }
  const std::vector<json::Json>& relayProtocols() const { return _f.relayProtocols; }
  const std::vector<ServiceProtocol>& relayServiceProtocols() const { return _relayServiceProtocols; }
  const std::optional<std::string>& relayAddonPrice() const { return _f.relayAddonPrice; }
  const std::optional<std::string>& relayCurrency() const { return _f.relayCurrency; }
  const std::optional<ServiceProvisioning>& provisioning() const { return _f.provisioning; }
  const std::optional<ShareLoad>& shareLoad() const { return _f.shareLoad; }
  const std::optional<ConnectionHealth>& connectionHealth() const { return _f.connectionHealth; }
  const std::optional<SplitExitStatus>& splitExit() const { return _f.splitExit; }
  const std::optional<ServiceOperation>& operation() const { return _f.operation; }
  bool isRuAutoPairEntry() const { return _f.isRuAutoPairEntry; }
  const std::optional<std::int64_t>& pairedExitServiceId() const { return _f.pairedExitServiceId; }
  const std::optional<std::string>& entryKind() const { return _f.entryKind; }
  bool entryFreeForever() const { return _f.entryFreeForever; }
  const std::optional<std::int64_t>& entrySpeedLimitMbps() const { return _f.entrySpeedLimitMbps; }
  const std::optional<std::string>& entryCity() const { return _f.entryCity; }
  const std::optional<std::string>& entryCityMode() const { return _f.entryCityMode; }

  // The kind of service, computed from the fields on every call.
  // Free tier: tier free, "vpn_tier" "free", or an id beginning "free:".
  bool isFree() const;
  // "vpn_tier" is "shared".
  bool isSharedVpn() const { return _f.vpnTier == "shared"; }
  // A shared seat by any tier the record names: "vpn_tier", "service_tier" or the older
  // "tier".
  bool isShared() const;
  bool isCorporate() const { return _f.access == "corporate" || _f.corporateOrganizationId.has_value(); }
  // A guest's service; every company service counts as one.
  bool isGuest() const { return _f.access == "guest" || isCorporate(); }
  // An imported outside server.
  bool isExternal() const { return _f.access == "external" || _f.billingMode == "external_justhost"; }
  // The user may manage the service in the app.
  bool canManageInKorvel() const { return !isGuest() && !isExternal(); }
  // A free test drive.
  bool isGuestTest() const;
  // Every protocol on a personal service; on a shared, free or company service only
  // "korvel-draxo" (compared trimmed and lower-cased).
  bool allowsVpnProtocol(std::string_view protocolId) const;
  // The service must enrol the device before it starts: the id "free:saved", or some
  // entry's "config_json" artefact (standard base64, then UTF-8) says "enrollment_required"
  // is true. Entries that do not decode are skipped.
  bool enrollmentRequired() const;
  // The location lies in Russia, by flag, region, country name or location text.
  bool isRussiaLocation() const;
  // A paid Russian entry may be offered for the service.
  bool isEligibleForPaidRussianEntry() const;
  bool hasPairedEntryCity() const;

  // Services are the same service when their ids are equal, whatever else differs.
  friend bool operator==(const ActiveService& a, const ActiveService& b) { return a._f.id == b._f.id; }

 private:
  ActiveService() = default;
  static const std::string& valueOrEmpty(const std::optional<std::string>& text);
  static std::shared_ptr<const ActiveService> build(ActiveServiceFields fields);

  ActiveServiceFields _f;
  std::vector<ServiceProtocol> _serviceProtocols;
  std::vector<ServiceProtocol> _relayServiceProtocols;
  std::string _renewalDate;
  json::Json _json;
};

using ActiveServicePtr = std::shared_ptr<const ActiveService>;
using ActiveServiceList = std::vector<ActiveServicePtr>;

}  // namespace korvel::app

template <>
struct std::hash<korvel::app::ActiveService> {
  std::size_t operator()(const korvel::app::ActiveService& s) const noexcept { return std::hash<std::string>{}(s.id()); }
};
