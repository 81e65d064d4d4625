#pragma once

// The IP family setting of a service: which address families its server hands to the
// tunnel. "/services/<id>/ip-family": GET for the signed-in account (the caller's scope and
// test), PUT as a bearer request with {"ipv4_enabled", "ipv6_enabled"}; both answer the
// preference as the server reports it (after the change, for the PUT).
//
//   DataOrFailure<IpFamilyPreference> now = co_await getIpFamily({.serviceId = id, .isCurrent = alive});
//   DataOrFailure<IpFamilyPreference> after =
//       co_await setIpFamily({.serviceId = id, .ipv4Enabled = true, .ipv6Enabled = true});
//
// Failures: "service_id is required" (or "service_id is invalid" for an id that may not
// stand in a path) without a request. A refused change shows only the backend's three known
// refusals as their own texts; every other code is "unexpected_error" even with a message.
// Without an answer the text is the network reason. Neither call throws.

#include <optional>
#include <string>

#include "app/models/ip_family_preference.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetIpFamilyArgs {
  std::string serviceId;
  // Unset: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

struct SetIpFamilyArgs {
  std::string serviceId;
  bool ipv4Enabled = true;
  bool ipv6Enabled = false;
};

toolkit::async::Task<DataOrFailure<IpFamilyPreference>> getIpFamily(GetIpFamilyArgs args);
toolkit::async::Task<DataOrFailure<IpFamilyPreference>> setIpFamily(SetIpFamilyArgs args);

// The text of a refused change by its body: the translation of the "error_code" (the three
// known codes to their own keys, any other to "unexpected_error"), else the body's
// "message"; none when the body has neither.
std::optional<std::string> ipFamilyRefusalText(const json::Json& body);

}  // namespace korvel::app
