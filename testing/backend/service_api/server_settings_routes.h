#pragma once

// ServerSettingsRoutes: the settings of a service's server and the account's smart DNS in
// the test backend's shared state; what a change stores is what the next read answers.
//
//   GET|PUT /services/{id}/ip-family           {"ipv4_enabled", "ipv6_enabled"}; refuses with
//                                              422 "at_least_one_family_required",
//                                              "ipv6_not_available", "ipv4_disable_unsupported"
//   GET|PUT /services/{id}/protocol-ports      {"ports": {"<protocol>:<slot>": port}} over the
//                                              service's protocols (0 removes a slot); 422
//                                              "port_out_of_range", "port_in_use" (details
//                                              "key", "other"), 400 "unknown_protocol"
//   GET|PUT /services/{id}/korvel-awg-params   the eleven numbers; 422 "jc_out_of_range",
//                                              "junk_size_invalid", "header_magic_collision"
//   POST    /smartdns/bind                     binds the address the backend sees the client
//                                              at; 403 "smartdns_not_public",
//                                              "smartdns_no_subscription", 400
//                                              "smartdns_no_client_addr"
//
// Every route wants a bearer token (401 otherwise); an unknown service is 404.

#include <mutex>
#include <optional>
#include <string>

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
  // The address the smart DNS sees the client at (at start "198.51.100.77", which counts as
  // public here); none: it cannot tell. `isPublic` false refuses it as not public.
  void setSmartDnsClient(std::optional<std::string> address, bool isPublic = true);
  // Whether the account has a subscription that includes smart DNS (at start: yes).
  void setSmartDnsSubscription(bool active);
  // The address bound last; none before any bind.
  std::optional<std::string> smartDnsBoundAddress(ServiceApiState& state);

 private:
  std::optional<BackendAnswer> ipFamily(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> ports(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> awgParams(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  BackendAnswer bindSmartDns(ServiceApiState& state);

  std::mutex _mutex;
  std::optional<std::string> _clientAddress = "198.51.100.77";
  bool _clientPublic = true;
  bool _subscription = true;
};

}  // namespace korvel::testing::backend
