#pragma once

// Smart DNS: a console or TV set to the service's two DNS servers is recognised by the public
// address the backend binds to the account.
//
//   SmartDnsServers::primary, SmartDnsServers::secondary          // shown with copy buttons
//   DataOrFailure<json::Json> r = co_await bindSmartDns();        // POST "/smartdns/bind"
//   smartDnsBoundAddress(*r.data());                               // "ip", else "bound_ip", else ""
//
// The bind answers a DataOrFailure of the reply's data (a JSON object): a 200 reply whose
// body is an object with a status other than "error" succeeds with its "data" object (the
// whole body when "data" is not one). Otherwise the failure's text comes from the reply's
// code ("code" or "error_code", of the body, then of its data): the known codes have
// messages of their own, other replies use the reply's message, else "unexpected_error".

#include <optional>
#include <string>
#include <string_view>

#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The service's DNS servers, in the order devices are set to them. These are deployment
// values of the smart-DNS service; the ones here are placeholders from the documentation
// range until the service's own addresses are configured.
struct SmartDnsServers {
  static constexpr std::string_view primary = "198.51.100.53";
  static constexpr std::string_view secondary = "198.51.100.54";
};

inline constexpr std::string_view kSmartDnsBindPath = "/smartdns/bind";

toolkit::async::Future<DataOrFailure<json::Json>> bindSmartDns();

// The failure of a bind reply that did not succeed (its body, any status).
DataOrFailure<json::Json> smartDnsFailureOf(const json::Json& body);
// The address a successful bind reply's data names: "ip", else "bound_ip" (as text), else "".
std::string smartDnsBoundAddress(const json::Json& data);

}  // namespace korvel::app
