/*
 * Reserves and releases speed points by joining the recovery journal to the HTTP calls it needs. A
 * reserve or release builds an owner from the account scope, wraps its request in a callback and
 * hands both to the journal, which decides when to run it. Every request goes through one function
 * that checks the owner before and after and maps errors to short codes. The journal and its
 * configuration are process-wide; the journal is built on first use.
 */
#include "app/services/speed_test/speed_point_leases.h"

#include <exception>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api/speed_recovery_failure.h"
#include "app/services/api/speed_server_clock.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request_guards.h"
#include "app/services/speed_test/fresh_speed_clock.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr time::Duration kSpeedCallTimeout = std::chrono::seconds(8);
// A lease or a receipt is a small object.
constexpr std::size_t kSpeedReplyBytes = 16 * 1024;

struct RecoveryState {
  SpeedRecoveryConfig config;
  std::unique_ptr<SpeedRecoveryJournal> journal;
};

RecoveryState& recoveryState() {
  // Never freed: a lease operation may still be in flight when the engine stops.
  static auto* state = new RecoveryState;
  return *state;
}

// Looks the storage up at each use, so a journal can be built before storage is configured;
// reading, writing or removing then throws.
std::shared_ptr<plugins::SecureStorage> requireStorage() {
  std::shared_ptr<plugins::SecureStorage> storage = recoveryState().config.storage;
  if (!storage) throw plugins::SecureStorageException("the speed recovery journal has no secure storage");
  return storage;
}

// The failure code of a speed-check call's error.
std::string transportFailure(const std::exception_ptr& error) {
  if (const http::HttpException* failure = http::asHttpException(error)) {
    // An HTTP error without a status counts as 0 and so ends up as unavailable.
    switch (failure->statusCode().value_or(0)) {
      case 403:
        return "release_pending";
      case 409:
        return "busy";
      case 429:
        return "rate_limited";
      default:
        return "unavailable";
    }
  }
  return "unavailable";
}

// One speed-check call: the owner's guard before and after, no Authorization, the decoded
// body as the answer.
Task<json::Json> speedCall(SpeedRecoveryOwner owner, std::string method, std::string path, json::Json body,
                           std::optional<toolkit::async::CancelToken> cancel) {
  owner.requireCurrent();
  http::Options options;
  options.method = std::move(method);
  options.sendTimeout = kSpeedCallTimeout;
  options.receiveTimeout = kSpeedCallTimeout;
  options.maxResponseBytes = kSpeedReplyBytes;
  options.extra[kAccountOwnerGuardMark] = CurrencyTest([owner] { return owner.isCurrent(); });
  std::exception_ptr error;
  std::optional<http::Response> response;
  try {
    Future<http::Response> sent =
        MyAPI::_http().request(ApiEndpoint::current() + path, std::move(body), std::move(options), std::move(cancel));
    response = co_await sent;
  } catch (...) {
    error = std::current_exception();
  }
  // Runs before the stored error is looked at, so an account change wins over a transport failure:
  // a 409 that arrives after a switch is not reported as busy.
  owner.requireCurrent();
  if (error) throw SpeedRecoveryFailure(transportFailure(error));
  // Without an error the response is always set, as the await either assigned it or threw.
  co_return std::move(response->data);
}

SpeedRecoveryJournalOps productionOps() {
  SpeedRecoveryJournalOps ops;
  ops.read = [] { return requireStorage()->read(SpeedRecoveryJournal::kStorageKey); };
  ops.write = [](std::string text) { return requireStorage()->write(SpeedRecoveryJournal::kStorageKey, std::move(text)); };
  ops.remove = [] { return requireStorage()->deleteKey(SpeedRecoveryJournal::kStorageKey); };
  ops.deadline = [] { return MyAPI::_speedClock().fixedDeadline(ApiEndpoint::current()); };
  // Takes no cancel token: a recovery is ended by its owner, not by the cancellation of a
  // reservation.
  ops.recover = [](json::Json wire, SpeedRecoveryOwner owner) -> Future<json::Json> {
    return speedCall(std::move(owner), "DELETE", "/speed-check/recoverable-lease-v1", std::move(wire), std::nullopt);
  };
  ops.freshClock = [](SpeedRecoveryOwner owner) -> Future<void> { return freshSpeedClock(std::move(owner)); };
  // Copied when the journal is built, unlike the storage. A random source configured after the
  // first use of the journal has no effect until a reset.
  ops.random = recoveryState().config.random;
  return ops;
}

AccountRequestScope scopeOf(const std::optional<AccountRequestScope>& scope) {
  return scope ? *scope : captureAccountRequestScope(MyApiAccountClient::instance());
}

Task<json::Json> reserveTask(ReserveSpeedPointArgs args, bool alternative) {
  const toolkit::async::CancelToken cancel = args.cancel;
  const CurrencyTest callerTest = args.isCurrent;
  // Cancellation and the caller's own test are made part of the owner, so its checks cover them
  // along with the account.
  SpeedRecoveryOwner owner = speedRecoveryOwner(
      scopeOf(args.accountScope), [cancel, callerTest] { return !cancel.isCancelled() && (!callerTest || callerTest()); });
  // Holds copies of the owner and the token, because the journal may run it after this point.
  SpeedLeaseCall lease = [owner, cancel](json::Json body) -> Future<json::Json> {
    return speedCall(owner, "POST", "/speed-check/recoverable-lease-v1", std::move(body), cancel);
  };
  std::optional<json::Json> previous;
  // Names the lease to be replaced; a plain reservation ignores the previous id and token in its
  // arguments.
  if (alternative) previous = json::Json{{"id", args.previousId}, {"token", args.previousToken}};
  Future<json::Json> reserved = SpeedRecovery::journal().reserve(std::move(args.deviceId), owner, std::move(lease),
                                                                 std::move(args.region), std::move(previous));
  co_return co_await reserved;
}

Task<void> releaseTask(ReleaseSpeedPointArgs args) {
  // No token and no caller test here, so only the owner's account scope can stop a release.
  SpeedRecoveryOwner owner = speedRecoveryOwner(scopeOf(args.accountScope));
  // Must be built before the id and the token are moved into the journal call below.
  const json::Json body{{"id", args.id}, {"token", args.token}};
  SpeedReleaseCall call = [owner, body]() -> Future<json::Json> {
    return speedCall(owner, "DELETE", "/speed-check/lease", body, std::nullopt);
  };
  Future<void> released =
      SpeedRecovery::journal().release(std::move(args.id), owner, std::move(call), std::move(args.token));
  co_await released;
}

}  // namespace

Task<json::Json> reserveSpeedPoint(ReserveSpeedPointArgs args) { return reserveTask(std::move(args), false); }

Task<json::Json> reserveAlternativeSpeedPoint(ReserveSpeedPointArgs args) {
  return reserveTask(std::move(args), true);
}

Task<void> releaseSpeedPoint(ReleaseSpeedPointArgs args) { return releaseTask(std::move(args)); }

bool speedGrantHasTime(std::int64_t expires) {
  // The clock is rounded down and must be strictly below the expiry. With an expiry of 100, a time
  // of 99.9 counts as 99 and passes, while 100.0 does not.
  return unixSecondsFloor(MyAPI::_speedClock().current(ApiEndpoint::current())) < expires;
}

// Replaces the configuration but keeps a journal that is already built.
void SpeedRecovery::configure(SpeedRecoveryConfig config) { recoveryState().config = std::move(config); }

SpeedRecoveryJournal& SpeedRecovery::journal() {
  RecoveryState& state = recoveryState();
  if (!state.journal) state.journal = std::make_unique<SpeedRecoveryJournal>(productionOps());
  return *state.journal;
}

// Destroys the journal, so references obtained earlier must not be used again. The configuration
// goes too; the next journal has no storage until configure is called.
void SpeedRecovery::reset() {
  RecoveryState& state = recoveryState();
  state.journal.reset();
  state.config = {};
}

}  // namespace korvel::app
