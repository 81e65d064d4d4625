/*
 * Computes the next test-drive state from the current one, an input and a time passed in by the
 * caller. Handlers copy the state, change the copy and return it; input that does not apply gives
 * the old state back unchanged. onConfirmed builds on onStatus, and tick hands time-outs to
 * onLocalEnd, so the rules for ending and clearing sit in few places. The caller has to keep each
 * result and pass it to the next call, because the machine holds nothing but its limits.
 */
#include "app/features/nopay/state/machine/nopay_machine.h"

#include <memory>

namespace korvel::app {

namespace {

bool lapsed(time::WallTime limit, time::WallTime now) { return !(now < limit); }

// The id and its issue time go together: tick judges a lease by the time alone. leaseSeconds
// stays, as real and prepared connects share that one field.
void clearConnect(NopayState& s) {
  s.connectRequestId.reset();
  s.connectIssuedAt.reset();
}

void clearPrepared(NopayState& s) {
  s.preparedRequestId.reset();
  s.preparedIssuedAt.reset();
}

}  // namespace

NopayMachineError machineErrorOf(NopayErrorCode code) {
  switch (code) {
    case NopayErrorCode::unauthorized:
      return NopayMachineError::unauthorized;
    case NopayErrorCode::leaseLapsed:
      return NopayMachineError::leaseLapsed;
    case NopayErrorCode::revoked:
      return NopayMachineError::revoked;
    default:
      return NopayMachineError::other;
  }
}

const NopayMachine& NopayMachine::standard() {
  static const NopayMachine machine;
  return machine;
}

NopayState NopayMachine::onStarted(const NopayStart& start) const {
  NopayState s;
  s.phase = NopayPhase::started;
  s.trialId = start.trialId;
  s.flow = start.flow;
  // The status is stored without going through onStatus, so the phase stays started and sessionNo
  // stays 1 whatever it says. Its serverNow still counts when the next status is checked for age.
  if (start.status) s.status = std::make_shared<const TrialStatus>(*start.status);
  s.startExpiresAt = start.startExpiresAt;
  return s;
}

NopayState NopayMachine::onConnectIssued(const NopayState& state, const NopayConnect& connect,
                                         time::WallTime now) const {
  NopayState s = state;
  if (connect.prepared) {
    // A prepared connect is taken only before a real one is issued, and it leaves the phase alone.
    if (state.phase != NopayPhase::started) return state;
    s.preparedRequestId = connect.requestId;
    s.preparedIssuedAt = now;
    s.leaseSeconds = connect.leaseS;
    return s;
  }
  switch (state.phase) {
    case NopayPhase::started:
    case NopayPhase::connecting:
      clearPrepared(s);
      break;
    case NopayPhase::ended:
      if (!bonusWindowOpen(state, now)) return state;
      // A bonus session: the old end no longer holds.
      s.sessionNo = state.sessionNo + 1;
      s.endedAt.reset();
      s.endReason.reset();
      // An old expiry left here would make onConfirmed ignore the new deadline, and tick could end
      // the bonus session as soon as it became active.
      s.expiresAt.reset();
      s.pausedRemainingS.reset();
      break;
    case NopayPhase::none:
    case NopayPhase::active:
    case NopayPhase::paused:
      return state;
  }
  s.phase = NopayPhase::connecting;
  s.connectRequestId = connect.requestId;
  s.connectIssuedAt = now;
  s.leaseSeconds = connect.leaseS;
  return s;
}

NopayState NopayMachine::onStatus(const NopayState& state, const TrialStatus& status, time::WallTime now) const {
  // Equal times pass, so two answers from the same server instant are both applied in the order
  // they arrive.
  if (state.status && state.status->serverNow && status.serverNow && *status.serverNow < *state.status->serverNow) {
    return state;  // an answer older than the one already applied
  }
  NopayState s = state;
  if (status.trialId != 0) s.trialId = status.trialId;
  if (status.flow) s.flow = status.flow;
  // The server's number replaces the local count outright, even when it is lower.
  s.sessionNo = status.sessionNo;
  s.status = std::make_shared<const TrialStatus>(status);
  // Falls back to the expiry already known, so an answer that omits it does not lose the
  // countdown.
  const std::optional<time::WallTime> expiresAt = status.expiresAt ? status.expiresAt : state.expiresAt;

  switch (status.state) {
    case NopayTrialState::started:
      s.phase = NopayPhase::started;
      clearConnect(s);
      break;
    case NopayTrialState::connecting:
      s.phase = NopayPhase::connecting;
      // Without an issue time tick would never let the lease lapse, and the state could stay in
      // connecting.
      if (!s.connectIssuedAt) s.connectIssuedAt = now;
      break;
    case NopayTrialState::active:
      s.phase = NopayPhase::active;
      s.expiresAt = expiresAt;
      clearConnect(s);
      clearPrepared(s);
      s.startExpiresAt.reset();
      s.pausedRemainingS.reset();
      s.endedAt.reset();
      s.endReason.reset();
      break;
    case NopayTrialState::paused:
      s.phase = NopayPhase::paused;
      s.expiresAt = expiresAt;
      s.pausedRemainingS = status.remainingS;
      clearConnect(s);
      s.endedAt.reset();
      s.endReason.reset();
      break;
    case NopayTrialState::ended:
      s.phase = NopayPhase::ended;
      // Keeping the first end stops repeated ended answers from pushing the bonus window forward:
      // an end at 50 s reported again at 90 s stays at 50 s.
      if (state.phase == NopayPhase::ended && state.endedAt) {
        s.endedAt = state.endedAt;  // the first end stands
      } else if (status.endReason == NopayEndReason::expired && status.expiresAt) {
        s.endedAt = status.expiresAt;
      } else {
        s.endedAt = now;
      }
      s.endReason = status.endReason.value_or(NopayEndReason::unknown);
      s.expiresAt = expiresAt;
      clearConnect(s);
      clearPrepared(s);
      s.startExpiresAt.reset();
      s.pausedRemainingS.reset();
      break;
    case NopayTrialState::unknown:
      break;
  }
  return s;
}

NopayState NopayMachine::onConfirmed(const NopayState& state, const NopayConfirm& confirm, time::WallTime now) const {
  NopayState s = onStatus(state, confirm.status, now);
  // The deadline is a last resort: an expiry from this status or from the earlier state wins over
  // it.
  if (s.phase == NopayPhase::active && !s.expiresAt && confirm.deadlineMs) {
    s.expiresAt = time::fromUnixMillis(*confirm.deadlineMs);
  }
  return s;
}

NopayState NopayMachine::tick(const NopayState& state, time::WallTime now) const {
  switch (state.phase) {
    case NopayPhase::started: {
      NopayState s = state;
      if (s.preparedIssuedAt &&
          lapsed(*s.preparedIssuedAt + std::chrono::seconds(s.leaseSeconds) + leaseGrace, now)) {
        clearPrepared(s);
      }
      if (s.startExpiresAt && lapsed(*s.startExpiresAt, now)) {
        // The end is dated at the limit and not at now, so a late tick does not shift it.
        return onLocalEnd(s, NopayEndReason::abandoned, *s.startExpiresAt);
      }
      return s;
    }
    case NopayPhase::connecting: {
      if (!state.connectIssuedAt ||
          !lapsed(*state.connectIssuedAt + std::chrono::seconds(state.leaseSeconds) + leaseGrace, now)) {
        return state;
      }
      NopayState s = state;
      s.phase = NopayPhase::started;
      clearConnect(s);
      // Goes one level deep at most, since the phase is now started. With a window of 60 s and a
      // lease lapsing at 95 s, the result is an abandoned end dated 60 s.
      return tick(s, now);  // an expired start window ends it at once
    }
    case NopayPhase::active:
      if (state.expiresAt && lapsed(*state.expiresAt + expiryGrace, now)) {
        return onLocalEnd(state, NopayEndReason::expired, now);
      }
      return state;
    case NopayPhase::none:
    case NopayPhase::paused:
    case NopayPhase::ended:
      return state;
  }
  return state;
}

NopayState NopayMachine::onLocalEnd(const NopayState& state, NopayEndReason reason, time::WallTime at) const {
  if (state.phase == NopayPhase::none || state.phase == NopayPhase::ended) return state;
  NopayState s = state;
  s.phase = NopayPhase::ended;
  // An expiry is dated at expiresAt when that is known, so the grace tick waits for does not
  // lengthen the bonus window.
  s.endedAt = reason == NopayEndReason::expired && state.expiresAt ? *state.expiresAt : at;
  s.endReason = reason;
  clearConnect(s);
  clearPrepared(s);
  s.startExpiresAt.reset();
  s.pausedRemainingS.reset();
  return s;
}

NopayState NopayMachine::onError(const NopayState& state, const NopayError& error, time::WallTime now) const {
  return onError(state, machineErrorOf(error.code()), now);
}

NopayState NopayMachine::onError(const NopayState& state, NopayMachineError error, time::WallTime now) const {
  NopayState s = state;
  switch (error) {
    case NopayMachineError::unauthorized:
      return NopayState{};  // the trial is no longer this client's
    case NopayMachineError::leaseLapsed:
      if (s.phase == NopayPhase::connecting) s.phase = NopayPhase::started;
      clearConnect(s);
      clearPrepared(s);
      return s;
    case NopayMachineError::revoked:
      // Set directly because onLocalEnd would return a none or ended state unchanged, while a
      // revocation overrides both.
      s.phase = NopayPhase::ended;
      s.endedAt = now;
      s.endReason = NopayEndReason::revoked;
      clearConnect(s);
      clearPrepared(s);
      s.startExpiresAt.reset();
      return s;
    case NopayMachineError::other:
      return state;
  }
  return state;
}

bool NopayMachine::bonusWindowOpen(const NopayState& state, time::WallTime now) const {
  if (state.phase != NopayPhase::ended || !state.status || !state.status->bonusAvailable) return false;
  // With no recorded end there is nothing to measure from, and the window counts as open.
  return !state.endedAt || now < *state.endedAt + bonusWindow;
}

std::optional<std::int64_t> NopayMachine::remainingSeconds(const NopayState& state, time::WallTime now) const {
  const std::optional<std::int64_t> serverLeft = state.status ? state.status->remainingS : std::nullopt;
  switch (state.phase) {
    case NopayPhase::none:
    case NopayPhase::started:
    case NopayPhase::connecting:
      return std::nullopt;
    case NopayPhase::ended:
      // Zero means the time is used up; nullopt, as for started, means there is no countdown to
      // show.
      return 0;
    case NopayPhase::paused:
      return state.pausedRemainingS ? state.pausedRemainingS : serverLeft;
    case NopayPhase::active: {
      if (!state.expiresAt) return serverLeft;
      const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(*state.expiresAt - now).count();
      // Rounds up to whole seconds, so 1200 ms gives 2199 / 1000 = 2. The cast above has already
      // dropped any part below a millisecond, so 0.4 ms left gives 0.
      return ms > 0 ? (ms + 999) / 1000 : 0;
    }
  }
  return std::nullopt;
}

}  // namespace korvel::app
