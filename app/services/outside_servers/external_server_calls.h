#pragma once

// The outside-server calls: a server of the user's own joins the account when it is
// claimed with the one-time bootstrap token of its import link, and leaves it when it is
// deleted. Both are bearer requests bound to the account current when the call started
// (the token is refreshed first when it expires within 60 s), never throw, and give one
// fixed translated text for every failure, so the backend's details never reach the user:
//
//   POST "<base>/external-servers/claim" {"bootstrap": token}, 55 s   -> the new ActiveService
//   DELETE "<base>/external-servers/<id, percent-encoded>", 25 s     -> true on HTTP 200 only
//
//   DataOrFailure<ActiveServicePtr> added = co_await claimExternalServer(token);
//   DataOrFailure<bool> gone = co_await deleteExternalServer(service->id());
//
// A stale account or no access token before sending: "unauthorized_please_try_again", and
// nothing is sent. The bootstrap token comes from a link: one past kMaxBootstrapTokenBytes
// is refused before any request. An empty or unusable service id is refused before any
// request ("service_id is required", "service_id is invalid").

#include <cstddef>
#include <string>

#include "app/models/active_service.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::size_t kMaxBootstrapTokenBytes = 4096;
inline constexpr time::Duration kClaimReceiveTimeout = std::chrono::seconds(55);
inline constexpr time::Duration kDeleteReceiveTimeout = std::chrono::seconds(25);
inline constexpr time::Duration kExternalServerSendTimeout = std::chrono::seconds(10);
// A claimed service comes with its configuration.
inline constexpr std::size_t kClaimReplyBytes = std::size_t{4} << 20;
inline constexpr std::size_t kDeleteReplyBytes = 64 * 1024;

toolkit::async::Task<DataOrFailure<ActiveServicePtr>> claimExternalServer(std::string bootstrapToken);

toolkit::async::Task<DataOrFailure<bool>> deleteExternalServer(std::string serviceId);

}  // namespace korvel::app
