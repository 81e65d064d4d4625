// Applying a solution and verifying traffic: the backend applies the chosen solution and
// says what comes next (reconnect, switch the protocol locally, checkout, a fix on the
// device); the owner's reconnect is carried with a 300 s verdict limit; the verdict goes to
// analytics and, unawaited, to the backend.

#include <string>

#include "app/features/autofix/autofix_events.h"
#include "app/features/autofix/controller/autofix_controller.h"
#include "app/features/autofix/controller/autofix_owner_call.h"
#include "app/models/autofix/autofix_next.h"
#include "app/services/autofix/autofix_calls.h"
#include "app/services/autofix/autofix_trigger.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// What a synthesized route without a purchase of its own buys.
AutofixPurchase defaultEntryPurchase() {
  return {.packageId = "RU", .price = "", .currency = "", .period = "month", .term = 1};
}

std::string outcomeOf(const AutofixVerdict& verdict) {
  if (!verdict) return "unknown";
  return *verdict ? "alive" : "dead";
}

}  // namespace

// An account change, a missing state or a position with no solution returns before any field or
// phase is touched. Checkout ends the method without a verdict.
async::Task<void> AutofixController::_apply(int position) {
  const std::shared_ptr<AutofixController> keepAlive = shared_from_this();
  if (_disposed || !isCurrentAccount() || !_state) co_return;
  const std::optional<AutofixSolution> solution = option(position);
  if (!solution) co_return;
  // _start can reset _state and _attemptId while this coroutine is suspended, so the ids are
  // copied now and the verdict is filed under the attempt it belongs to.
  const int run = _run;
  const std::optional<std::string> attemptId = _attemptId;
  const std::string fixId = _state->fixId;
  _choice = position;
  _error.reset();
  // _restoreIfNeeded does nothing once this is set, so the VPN is not restored on top of the
  // chosen fix.
  _acted = true;
  event("autofix_apply_clicked", {{"choice", position}}, solution->kind);
  _set(AutofixPhase::applying);

  // A splitBuy solution with a negative position skips applyAutofix. If the checkout operation
  // fails or is missing, the error is swallowed and this method leaves the phase at checkout.
  if (solution->position < 0 && solution->kind == AutofixKind::splitBuy) {
    _set(AutofixPhase::checkout);
    try {
      const async::Future<void> buying =
          detail::callOwner(_options.checkout, solution->purchase.value_or(defaultEntryPurchase()));
      co_await buying;
    } catch (...) {
    }
    co_return;
  }

  // Ranking can move a solution away from the place the backend gave it, so its own position is
  // sent when it has one: row 0 holding position 2 sends 2, while a position of -1 sends the row,
  // 0.
  const int choice = solution->position < 0 ? position : solution->position;
  const async::Task<DataOrFailure<AutofixApplyResult>> applying = applyAutofix(
      {.serviceId = _options.serviceId, .fixId = fixId, .choice = choice, .accountScope = _accountScope,
       .attemptId = attemptId});
  const DataOrFailure<AutofixApplyResult> applied = co_await applying;
  if (!_runCurrent(run)) co_return;
  if (!applied.isSuccess() || !applied.data()) {
    _failWith(applied);
    co_return;
  }
  AutofixNext next = applied.data()->next;
  // Switching the protocol needs a name to pass to the owner; with an empty one a plain reconnect
  // is done instead.
  if (next == AutofixNext::localProtocol && solution->protocol.empty()) next = AutofixNext::reconnect;

  Carried carried;
  switch (next) {
    case AutofixNext::checkout:
      _set(AutofixPhase::checkout);
      if (solution->purchase) {
        try {
          const async::Future<void> buying = detail::callOwner(_options.checkout, *solution->purchase);
          co_await buying;
        } catch (...) {
        }
      }
      co_return;
    case AutofixNext::reconnect: {
      _set(AutofixPhase::reconnecting);
      const async::Task<Carried> carrying = _carry(_options.reconnect);
      carried = co_await carrying;
      break;
    }
    case AutofixNext::localProtocol: {
      _set(AutofixPhase::reconnecting);
      // Binding the protocol makes the owner's two-argument operation fit _carry, so it runs under
      // the same limit as a plain reconnect.
      const auto operation = _options.reconnectWithProtocol;
      const std::string protocol = solution->protocol;
      const async::Task<Carried> carrying = _carry([operation, protocol](AutofixReconnectRequest request) {
        return detail::callOwner(operation, protocol, std::move(request));
      });
      carried = co_await carrying;
      break;
    }
    default:
      break;
  }
  _finishTraffic({.verdict = carried.ok,
                  .attemptId = attemptId,
                  .fixId = fixId,
                  .run = run,
                  .kind = solution->kind,
                  .timedOut = carried.timedOut});
}

async::Task<void> AutofixController::_connectWhenReady(bool userAsked) {
  const std::shared_ptr<AutofixController> keepAlive = shared_from_this();
  if (_disposed || !isCurrentAccount()) co_return;
  const int run = _run;
  // Free-tier services arrive from _start with _state reset; without a fix id, _finishTraffic
  // still sends the analytics event but skips the backend feedback.
  const std::optional<std::string> fixId = _state ? std::optional<std::string>(_state->fixId) : std::nullopt;
  const std::optional<std::string> attemptId = _attemptId;
  std::optional<AutofixKind> kind;
  if (_choice) {
    if (const std::optional<AutofixSolution> applied = chosen()) kind = applied->kind;
  }
  _acted = true;
  _error.reset();
  _set(AutofixPhase::reconnecting);

  // When the user asks, traffic may already flow, and then no reconnect is made. A timeout, an
  // error or a missing aliveNow counts as not alive and falls through to connect.
  if (userAsked) {
    bool alive = false;
    try {
      const async::Future<bool> checking = async::timeout(detail::callOwner(_options.aliveNow), kAliveLimit, *_home);
      alive = co_await checking;
    } catch (...) {
      alive = false;
    }
    if (!_runCurrent(run)) co_return;
    if (alive) {
      _finishTraffic({.verdict = true, .attemptId = attemptId, .fixId = fixId, .run = run, .kind = kind});
      co_return;
    }
  }
  const async::Task<Carried> carrying = _carry(_options.connect);
  const Carried carried = co_await carrying;
  _finishTraffic({.verdict = carried.ok,
                  .attemptId = attemptId,
                  .fixId = fixId,
                  .run = run,
                  .kind = kind,
                  .timedOut = carried.timedOut});
}

async::Task<AutofixController::Carried> AutofixController::_carry(ReconnectOperation operation) {
  const std::shared_ptr<AutofixController> keepAlive = shared_from_this();
  // The new number must be in place before reconnectWanted() is called for this request; it also
  // tells an earlier reconnect that it has been replaced.
  const int generation = ++_reconnectGeneration;
  // A reason noted during an earlier reconnect must not be attached to this one's verdict in
  // _finishTraffic.
  _unknownReason.reset();
  // The owner may hold the request for long; a weak pointer keeps noteUnknownReason from
  // prolonging the controller's life.
  std::weak_ptr<AutofixController> weak = weak_from_this();
  AutofixReconnectRequest request{
      .wanted = reconnectWanted(),
      .noteUnknownReason =
          [weak](const std::string& reason) {
            if (std::shared_ptr<AutofixController> self = weak.lock()) self->noteUnknownReason(reason);
          },
      .solution = _choice ? chosen() : std::nullopt};
  Carried carried;
  // The timeout is caught first because it means something else: _finishTraffic turns it into a
  // dead verdict, while any other failure, a missing operation included, leaves the verdict
  // unknown.
  try {
    const async::Future<AutofixVerdict> reconnecting =
        async::timeout(detail::callOwner(operation, std::move(request)), _options.reconnectLimit, *_home);
    carried.ok = co_await reconnecting;
  } catch (const async::TimeoutException&) {
    carried.timedOut = true;
  } catch (...) {
    carried.ok.reset();
  }
  // The number moves on only if it is still this reconnect's own: 4 becomes 5, but if a newer
  // reconnect already made it 5, another step would cancel that one.
  if (carried.timedOut) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(_options.reconnectLimit).count();
    log::debug(kLogTag, "reconnect gave no verdict in " + std::to_string(seconds) + "s: abandoned");
    // The abandoned reconnect learns through reconnectWanted that it is no longer wanted.
    if (_reconnectGeneration == generation) ++_reconnectGeneration;
  }
  co_return carried;
}

void AutofixController::_finishTraffic(const Finish& finish) {
  if (!isCurrentAccount()) return;
  // A timeout counts as dead, so it is sent as "autofix_traffic_still_dead" with its reason and
  // ends in notHelped; an empty verdict without a timeout ends in unconfirmed.
  const AutofixVerdict verdict = finish.timedOut ? AutofixVerdict(false) : finish.verdict;
  const std::string outcome = outcomeOf(verdict);
  json::Json properties = {{"outcome", outcome}};
  if (finish.attemptId) properties["attempt_id"] = *finish.attemptId;
  if (finish.timedOut) {
    properties["reason"] = "reconnect_timeout";
    properties["waited_sec"] = std::chrono::duration_cast<std::chrono::seconds>(_options.reconnectLimit).count();
  } else if (!verdict && _unknownReason) {
    properties["reason"] = *_unknownReason;
  }
  const char* name = !verdict ? "autofix_traffic_unknown" : *verdict ? "autofix_traffic_ok" : "autofix_traffic_still_dead";
  // A disposed controller records nothing more; the backend still learns the verdict.
  if (!_disposed) {
    AutofixEvents::send(name, properties, _options.serviceId,
                        {.accountOwner = _accountOwner,
                         .accountRevision = _accountRevision,
                         .fixId = finish.fixId,
                         .kind = finish.kind});
  }
  if (finish.fixId && !finish.fixId->empty()) {
    autofixFeedback({.serviceId = _options.serviceId,
                     .fixId = *finish.fixId,
                     .accountScope = _accountScope,
                     .attemptId = finish.attemptId,
                     .outcome = outcome})
        .ignore();
  }
  // The verdict is reported even for a replaced run, but only the current run may change the error
  // and the phase.
  if (!_runCurrent(finish.run)) return;
  if (verdict == true) AutofixTrigger::resolved(_options.serviceId);
  _error = finish.timedOut ? std::optional<std::string>("reconnect_timeout") : std::nullopt;
  _set(!verdict ? AutofixPhase::unconfirmed : *verdict ? AutofixPhase::done : AutofixPhase::notHelped);
}

}  // namespace korvel::app
