#pragma once

// ServerSettingsRoutes: the settings of a service's server and the account's smart DNS in
// the test backend's shared state; what a change stores is what the next read answers.
//
//   GET|PUT /services/{id}/ip-family           {"ipv4_enabled", "ipv6_enabled"}; refuses with
//                                              422 "at_least_one_family_required",
//                                              "ipv6_not_available", "ipv4_disable_unsupported";
//                                              a change answers "ip_family_applying" true and
//                                              is applied over the next reads (the live
//                                              "ipv6_active" follows once applied)
//   GET|PUT /services/{id}/protocol-ports      the port plan of the service's protocols; a
//                                              change {"ports": {"<kind>:<slot>": port}}
//                                              carries every non-default port (0 removes a
//                                              slot); refusals as backend_port_plan.h lists
//   GET|PUT /services/{id}/korvel-awg-params   the eleven numbers; 422 "jc_out_of_range",
//                                              "junk_size_invalid", "header_magic_collision";
//                                              a change answers "korvel_awg_applying" true
//                                              and is applied over the next reads
//   POST    /smartdns/bind                     binds the address the backend sees the client
//                                              at; 403 "smartdns_not_public",
//                                              "smartdns_no_subscription", 400
//                                              "smartdns_no_client_addr"
//
// Every route wants a bearer token (401 otherwise); an unknown service is 404.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ServerSettingsRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. What the server of a service can offer (at start: IPv6 available, IPv4
  // may not be switched off).
  void setIpFamilyOffer(ServiceApiState& state, const std::string& serviceId, bool ipv6Available,
                        bool ipv4DisableAvailable);
  // How many reads after a change still answer "ip_family_applying" (at start 2: the third
  // read answers the change applied); -1: the change is never applied.
  void setIpFamilyApplyReads(ServiceApiState& state, const std::string& serviceId, int reads);
  // Whether IPv6 comes up when a change that switches it on is applied (at start: yes); no:
  // the server finishes applying with "ipv6_active" false.
  void setIpv6Reachable(ServiceApiState& state, const std::string& serviceId, bool reachable);
  // How a change of a service's obfuscation parameters is applied: the number of reads after
  // it that still answer "korvel_awg_applying" true (at start 2; -1: never applied), and
  // whether the server reports the values active once applied (at start: yes); a change
  // being applied takes the new count from the next read on.
  void setAwgApply(ServiceApiState& state, const std::string& serviceId, int applyingReads, bool endsActive = true);
  // How a saved port plan is applied: the number of reads after the save that still answer
  // "applying" true (at start 0: the save's answer is already applied; -1: never applied),
  // and whether the service runs on it once applied ("active"; at start: yes).
  void setPortsApply(ServiceApiState& state, const std::string& serviceId, int applyingReads, bool endsActive = true);
  // The server is in the middle of applying an earlier plan: the next reads answer
  // "applying" as setPortsApply's count says.
  void setPortsApplying(ServiceApiState& state, const std::string& serviceId);
  // The Draxo ports the service's saved plan adds beside its SSH port (draxoExtraPorts);
  // empty before any save.
  static std::vector<int> draxoExtraPorts(ServiceApiState& state, const std::string& serviceId);
  // Called after every saved plan, off the state's lock, with the service and the Draxo
  // ports the plan adds: a world's node listens on them. One listener; empty: none.
  using PortPlanListener = std::function<void(const std::string& serviceId, const std::vector<int>& draxoExtraPorts)>;
  void onPortPlanSaved(PortPlanListener listener);
  // The address the smart DNS sees the client at (at start "198.51.100.77", which counts as
  // public here); none: it cannot tell. `isPublic` false refuses it as not public.
  void setSmartDnsClient(std::optional<std::string> address, bool isPublic = true);
  // Whether the account has a subscription that includes smart DNS (at start: yes).
  void setSmartDnsSubscription(bool active);
  // The address bound last; none before any bind.
  std::optional<std::string> smartDnsBoundAddress(ServiceApiState& state);

 private:
  std::optional<BackendAnswer> ipFamily(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  // The apply progress of a service's last IP family change, kept beside its preference.
  static json::Json& ipFamilyApplyOf(json::Json& record);
  // One read of the preference: a change being applied moves one read on.
  static void advanceIpFamilyApply(json::Json& record);
  std::optional<BackendAnswer> ports(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> awgParams(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  BackendAnswer bindSmartDns(ServiceApiState& state);

  std::mutex _mutex;
  std::optional<std::string> _clientAddress = "198.51.100.77";
  bool _clientPublic = true;
  bool _subscription = true;
  PortPlanListener _portPlanListener;
};

}  // namespace korvel::testing::backend
