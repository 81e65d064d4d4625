#pragma once

// Smart DNS: a console or TV set to the service's two DNS servers is recognised by the public
// address the backend binds to the account.
//
//   SmartDnsServers::primary, SmartDnsServers::secondary          // shown with copy buttons
//   DataOrFailure<json::Json> r = co_await bindSmartDns();        // server_settings/smart_dns_binding.h
//   smartDnsBoundAddress(*r.data());                               // "ip", else "bound_ip", else ""

#include <optional>
#include <string>
#include <string_view>

#include "app/services/server_settings/smart_dns_binding.h"
#include "lib/json/json.h"

namespace korvel::app {

// The service's DNS servers, in the order devices are set to them. These are deployment
// values of the smart-DNS service; the ones here are placeholders from the documentation
// range until the service's own addresses are configured.
struct SmartDnsServers {
  static constexpr std::string_view primary = "198.51.100.53";
  static constexpr std::string_view secondary = "198.51.100.54";
};

// The address a successful bind reply's data names: "ip", else "bound_ip" (as text), else "".
std::string smartDnsBoundAddress(const json::Json& data);

}  // namespace korvel::app
