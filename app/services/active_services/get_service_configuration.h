#pragma once

// getServiceConfiguration: the full form of a summary service with the artefacts of one
// protocol entry, GET "<base>/services/<id>/configuration?protocol=<entry id>" through the
// account request, bounded by 25 s.
//
//   DataOrFailure<ActiveServicePtr> full = co_await getServiceConfiguration(summary, "wireguard");
//
// A service that already carries its configuration is answered as it is, without a request.
// A fresh cached configuration (ServiceConfigurationCache) answers before the network; an
// accepted download is cached; a download that finds the backend out of reach (no answer,
// 5xx, 429, or 401/403 while signed in) falls back to a cached copy of any age, and so may
// any failed load while the offline-first policy is on, except a server decision (revoked,
// inactive, not found), which drops the service's cached configurations. Calls made
// without a scope and a test of their own share one download per configuration. A call that
// stopped being current ends in the recorded failure "configuration_superseded". The id goes
// into the path percent-encoded; a free service's request announces the free tier.

#include <cstddef>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetServiceConfigurationArgs {
  // Unset: captured from the API client when the call starts.
  std::optional<AccountRequestScope> accountScope;
  bool includeQr = false;
  CurrencyTest isCurrent;
};

inline constexpr time::Duration kServiceConfigurationDeadline = std::chrono::seconds(25);
// A full configuration carries every artefact of the protocol entry (and its QR picture).
inline constexpr std::size_t kServiceConfigurationReplyBytes = std::size_t{2} << 20;

// The failure codes of the call.
inline constexpr const char* kConfigurationSuperseded = "configuration_superseded";
inline constexpr const char* kConfigurationTimeout = "configuration_timeout";
inline constexpr const char* kConfigurationInvalidResponse = "configuration_invalid_response";

toolkit::async::Task<DataOrFailure<ActiveServicePtr>> getServiceConfiguration(ActiveServicePtr service,
                                                                              std::string protocol,
                                                                              GetServiceConfigurationArgs args = {});

// Whether a configuration answer fits the request: the service asked for, in full form, with
// a configuration version and the protocol entry's artefacts.
bool acceptsServiceConfiguration(const ActiveService& answer, const std::string& serviceId,
                                 const std::string& protocol);

}  // namespace korvel::app
