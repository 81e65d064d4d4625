// How a test drive ends beyond its own clock: bought (paid), found to belong to an account
// that has its own service, kept by a signed-in user, or ended in a way the home screen does
// not show (suppressed), which the engine then closes on the controller by itself.

#include <chrono>
#include <exception>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_engine_rules.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/identity/nopay_carryover_capture.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace async = toolkit::async;

// Carries out the endings that come from outside the trial's clock, and gathers the proof needed
// to carry a trial over. Purchases and found services stop a running trial through the controller,
// then clear the start and IPv6 memories and tell the listeners. An existing-customer end can be
// noticed on several paths, so they share _existingNotedFor to report it once per trial. Most
// steps wait on the controller or the store, and state may change during such a wait, so it is
// read again afterwards where the outcome depends on it.
void NopayLiveEngine::_clearTrialMemories() {
  _startMemory.clear().ignore();
  _ipv6Memory.clear().ignore();
}

void NopayLiveEngine::_noteExistingCustomer() {
  const NopayState& s = _parts.controller->state();
  // With trial 7 already noted, a second call finds 7 equal to 7 and returns, so neither the log
  // nor the one-shot flag is repeated.
  if (!s.trialId || s.trialId == _existingNotedFor) return;
  if (s.phase != NopayPhase::ended || s.endReason != NopayEndReason::existingCustomer) return;
  _existingNotedFor = s.trialId;
  _existingCustomerNoted = true;
  _parts.feed->log("nopay_service_switched", json::Json{{"kind", "existing_customer"}, {"ok", true}});
  _clearTrialMemories();
}

async::Task<void> NopayLiveEngine::closeSuppressedEndTask(Self self) {
  const NopayState& s = self->_parts.controller->state();
  const std::optional<NopayEndSuppression> suppression = nopayEndSuppression(
      s.phase == NopayPhase::ended, s.status.get(), s.endReason, self->_signedIn, self->_ownVpns);
  // A busy controller is left alone; the end stays open until a later call.
  if (!suppression || !s.trialId || self->_busy()) co_return;
  // Only the log entry is limited to once per trial. The closing below is tried on each call, so a
  // failed one can be repeated.
  if (s.trialId != self->_suppressedNotedFor) {
    self->_suppressedNotedFor = s.trialId;
    self->_parts.feed->log("nopay_end_suppressed",
                           json::Json{{"reason", suppression->reason},
                                      {"source", suppression->source},
                                      {"end_reason", s.endReason ? std::string(wireName(*s.endReason)) : std::string()},
                                      {"session_no", s.sessionNo}});
  }
  self->_startMemory.clear().ignore();
  try {
    async::Future<void> closing = self->_parts.controller->closeEnded();
    co_await closing;
  } catch (...) {
    // Asked again on the next refresh.
  }
}

async::Future<void> NopayLiveEngine::paid() { return paidTask(shared_from_this()); }

async::Task<void> NopayLiveEngine::paidTask(Self self) {
  // The route was bought: it is no longer offered for sale, whatever the trial's phase.
  self->forgetTestCart().ignore();
  const NopayPhase phase = self->_parts.controller->state().phase;
  // With no trial to stop, only the cart has been dropped; the trial memories stay and the
  // listeners are not told.
  if (phase == NopayPhase::none || phase == NopayPhase::ended) co_return;
  // Only an API error is swallowed. Another exception leaves the task here, before the memories
  // are cleared and the listeners told.
  try {
    async::Future<void> stopping = self->_parts.controller->stopTrial(NopayStopReason::paid);
    co_await stopping;
  } catch (const NopayError&) {
    // The server learns of the purchase from the purchase itself; the trial ends here anyway.
  }
  self->_clearTrialMemories();
  self->_changed();
}

async::Future<void> NopayLiveEngine::ownVpnFound() { return ownVpnFoundTask(shared_from_this()); }

async::Task<void> NopayLiveEngine::ownVpnFoundTask(Self self) {
  const auto began = std::chrono::steady_clock::now();
  const NopayPhase phase = self->_parts.controller->state().phase;
  // Nothing is left to stop. The end is reported only if the controller itself gives
  // existingCustomer as its reason.
  if (phase == NopayPhase::none || phase == NopayPhase::ended) {
    self->_noteExistingCustomer();
    co_return;
  }
  try {
    async::Future<void> stopping = self->_parts.controller->stopTrial(NopayStopReason::signedInExisting);
    co_await stopping;
  } catch (const NopayError&) {
    // Stopped locally either way.
  }
  // The id is read after the stop, and the mark is set here as well, so that a later
  // _noteExistingCustomer for this trial stays silent.
  const std::optional<std::int64_t> trialId = self->_parts.controller->state().trialId;
  if (trialId && trialId != self->_existingNotedFor) {
    self->_existingNotedFor = trialId;
    self->_existingCustomerNoted = true;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    self->_parts.feed->log("nopay_service_switched",
                           json::Json{{"kind", "existing_customer"}, {"ok", true}, {"ms", static_cast<std::int64_t>(ms)}});
  }
  self->_clearTrialMemories();
  self->_changed();
}

async::Future<NopayKeepResult> NopayLiveEngine::keepSignedIn() { return keepSignedInTask(shared_from_this()); }

async::Task<NopayKeepResult> NopayLiveEngine::keepSignedInTask(Self self) {
  std::optional<NopayError> refused;
  try {
    async::Future<std::optional<NopayExtend>> extending = self->_parts.controller->extend();
    co_await extending;
    self->_changed();
    co_return NopayKeepResult::ok;
  } catch (const NopayError& error) {
    // The refusal is copied out so that it can be sorted below; other exceptions are recorded at
    // once and end as failed.
    refused = error;
  } catch (...) {
    self->_record("extend", "exception", async::typeNameOf(std::current_exception()));
  }
  if (refused) {
    const NopayState& s = self->_parts.controller->state();
    // The refusal alone does not report an existing customer: _noteExistingCustomer still requires
    // the controller to show the trial ended for that reason.
    if (refused->code() == NopayErrorCode::hasService) {
      self->_noteExistingCustomer();
      self->_changed();
      co_return NopayKeepResult::hasService;
    }
    // An unauthorized reply counts as another account only if nopayOtherAccount agrees, given
    // whether the last status was linked. Otherwise it is recorded by its code and answered as
    // failed.
    if (refused->code() == NopayErrorCode::unauthorized && nopayOtherAccount(*refused, s.status && s.status->linked)) {
      self->_record("extend", "unauthorized", "other_account");
      // Missing hint parts become empty strings, so a set pair tells that the refusal happened,
      // not that a hint came with it.
      self->_otherAccountHint =
          std::make_pair(refused->account_hint().value_or(""), refused->account_hint_kind().value_or(""));
      co_return NopayKeepResult::otherAccount;
    }
    self->_record("extend", wireName(refused->code()));
  }
  self->_changed();
  co_return NopayKeepResult::failed;
}

async::Future<std::shared_ptr<const Carryover>> NopayLiveEngine::carryover() { return carryoverTask(shared_from_this()); }

// A failed refresh falls back to the last status, unlike the snapshot below, which insists on a
// fresh one. Null means no status or no carry-over in it.
async::Task<std::shared_ptr<const Carryover>> NopayLiveEngine::carryoverTask(Self self) {
  try {
    async::Future<void> refreshing = self->_parts.controller->refreshStatus();
    co_await refreshing;
  } catch (...) {
    // The last status the controller accepted still counts.
  }
  const std::shared_ptr<const TrialStatus>& status = self->_parts.controller->state().status;
  co_return status ? status->carryover : nullptr;
}

async::Future<std::optional<NopayCarryoverSnapshot>> NopayLiveEngine::carryoverSnapshot() {
  return carryoverSnapshotTask(shared_from_this());
}

// Two kinds of empty answer must be kept apart. An empty snapshot says there is nothing to carry
// over; nullopt says that the carry-over and its session could not be tied to one trial. The trial
// id is fixed at the start and compared again after each wait.
async::Task<std::optional<NopayCarryoverSnapshot>> NopayLiveEngine::carryoverSnapshotTask(Self self) {
  const std::optional<std::int64_t> trialId = self->_parts.controller->state().trialId;
  if (!trialId) co_return NopayCarryoverSnapshot{};
  if (!self->_parts.trialStore) co_return std::nullopt;
  try {
    // Awaited only for its effect on the store; the loaded value is not used, and the credentials
    // are read from the store afterwards.
    async::Future<std::optional<NopayStoredTrial>> loading = self->_parts.trialStore->load();
    co_await loading;
  } catch (...) {
    // The credentials in memory are still the store's answer.
  }
  const std::optional<NopayTrialCredentials> held = self->_parts.trialStore->credentials();
  if (self->_parts.controller->state().trialId != trialId) co_return std::nullopt;
  // Without credentials no session can be captured, so the carry-over goes out alone, and only
  // from a status of this same trial.
  if (!held) {
    const std::shared_ptr<const TrialStatus>& status = self->_parts.controller->state().status;
    co_return NopayCarryoverSnapshot{.carryover = status && status->trialId == *trialId ? status->carryover : nullptr};
  }
  if (held->trialId != *trialId) co_return std::nullopt;

  // The same issued trial: unchanged in the controller, and the very same id and secret in the store.
  const auto sameIssued = [self, trialId, held] {
    const std::optional<NopayTrialCredentials> now = self->_parts.trialStore->credentials();
    return self->_parts.controller->state().trialId == trialId && now && now->trialId == held->trialId &&
           now->trialSecret == held->trialSecret;
  };
  if (!sameIssued()) co_return std::nullopt;
  // Filled only by the callback, so it stays empty when the refresh fails or no status is
  // accepted, even though the controller may still hold an older one.
  auto accepted = std::make_shared<std::optional<TrialStatus>>();
  try {
    async::Future<void> refreshing =
        self->_parts.controller->refreshStatus([accepted](const TrialStatus& status) { *accepted = status; });
    co_await refreshing;
  } catch (...) {
    // Without an accepted status there is no snapshot.
  }
  const std::shared_ptr<const TrialStatus>& current = self->_parts.controller->state().status;
  // The accepted status must still be the current one. The carry-overs are compared as pointers,
  // so a newer status with its own carry-over object is refused even if the contents are equal.
  if (!*accepted || !sameIssued() || (*accepted)->trialId != *trialId || !current ||
      current->trialId != *trialId || current->carryover != (*accepted)->carryover) {
    co_return std::nullopt;
  }
  if (!(*accepted)->carryover) co_return NopayCarryoverSnapshot{};
  // No wait lies between the check above and this capture, so the session comes from the
  // credentials just confirmed.
  std::optional<NopayCarryoverSession> session = captureNopayCarryover(held, trialId);
  // A carry-over whose session cannot be captured is withheld rather than returned without its
  // proof.
  if (!session) co_return std::nullopt;
  co_return NopayCarryoverSnapshot{.carryover = (*accepted)->carryover, .session = std::move(session)};
}

}  // namespace korvel::app
