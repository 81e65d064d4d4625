#pragma once

// DraxoRequestChannel: the guarded POST channel of the two enrollment steps, "challenge"
// and "enroll", under "<API base>/services/<id>/draxo/<action>".
//
//   json::Json data = co_await DraxoRequestChannel::draxoRequest(
//       "svc-1", "challenge", {{"key_id", id.keyId}, {"public_key", id.publicKey}},
//       scope.expectedAccountRevision(), stillMine);
//
// Every wait is followed by a check of the account scope ("Account request superseded") and
// of the caller's ownership ("DRAXO request superseded"). A "challenge" is tried up to three
// times (250 ms, then 500 ms apart) for an answer that is not a JSON object with an object
// "data", a failure without an answer, a 5xx or an undecodable body; an "enroll" only when
// the request cannot have left (connect time-out, failed host lookup), since a repeated
// enroll might be seen twice by the backend. A 401 gets one token refresh and one replay.
// The answer's "data" object is the result; for "enroll" its side facts go to their keepers
// first: the endpoint port (DraxoEnrolledPorts), the entry candidates (the hook) and the
// unavailable split exits (SplitExitNotice). Runs on the app's event loop.

#include <functional>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct DraxoRequestHooks {
  // The reply's top-level "entry_candidates" of an enrollment, for the entry-candidate store.
  // Unset: dropped.
  std::function<void(const std::string& serviceId, const json::Json& candidates)> recordEntryCandidates;
};

class DraxoRequestChannel {
 public:
  static constexpr int kAttempts = 3;
  static constexpr time::Duration kBackOffStep = std::chrono::milliseconds(250);
  static constexpr time::Duration kChallengeSendTimeout = std::chrono::seconds(5);
  static constexpr time::Duration kChallengeReceiveTimeout = std::chrono::seconds(8);
  static constexpr time::Duration kEnrollSendTimeout = std::chrono::seconds(10);
  static constexpr time::Duration kEnrollReceiveTimeout = std::chrono::seconds(115);
  // The lease members copied from the top level into the result, at most this long.
  static constexpr std::size_t kMaxLeaseChars = 8192;
  static constexpr const char* kSplitUnavailableHeader = "x-korvel-split-unavailable";

  static DraxoRequestHooks& hooks();

  static toolkit::async::Future<json::Json> draxoRequest(std::string serviceId, std::string action, json::Json body,
                                                         int expectedAccountRevision, CurrencyTest ownership);
  static toolkit::async::Task<json::Json> _draxoRequestReply(std::string serviceId, std::string action,
                                                             json::Json body, int expectedAccountRevision,
                                                             CurrencyTest ownership);
  // Makes the access token usable again after a 401 of the request sent with
  // `authorization`: up to three tries, 1 s and 3 s apart while the refresh finds no
  // answer. Fails with SessionRefreshFailed, or "DRAXO request superseded".
  static toolkit::async::Task<> _refreshForDraxo(AccountRequestScope scope, CurrencyTest isCurrent,
                                                 std::optional<std::string> authorization);
  static std::string _draxoUnexpectedBody(const json::Json& body);
};

}  // namespace korvel::app
