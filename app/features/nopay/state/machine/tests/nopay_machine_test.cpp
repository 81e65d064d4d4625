/*
 * Drives the state machine through its transitions with fixed instants, so no test waits or reads
 * a real clock. Small builders make server replies and starting states, mostly by calling the
 * machine itself, which means a fault in onStarted or onStatus can show up in many tests at once.
 * Tables of cases then apply one call to several states and compare phase, ids and times. The
 * shared machine is const and states are values, so tests do not affect each other.
 */
#include "app/features/nopay/state/machine/nopay_machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// Uses the standard limits, so the 5 s graces and the 86400 s bonus window are built into the
// numbers below.
const NopayMachine& m = NopayMachine::standard();

// 2026-01-01T12:00:00Z and instants after it.
const time::WallTime T0 = time::fromUnixMillis(1767268800000);
time::WallTime at(time::Duration d) { return T0 + d; }

// Fields that edit does not set keep the defaults of TrialStatus. An empty edit is skipped,
// because calling an empty std::function throws.
TrialStatus status(NopayTrialState state, std::function<void(TrialStatus&)> edit = {}) {
  TrialStatus s;
  s.trialId = 42;
  s.state = state;
  if (edit) edit(s);
  return s;
}

NopayConnect connect(std::string id, bool prepared = false, std::int64_t lease = 90) {
  NopayConnect c;
  c.requestId = std::move(id);
  c.prepared = prepared;
  c.leaseS = lease;
  return c;
}

// Without a window, tick has no start limit to apply, so lease tests can run past any time without
// an abandoned end.
NopayState started(std::optional<time::WallTime> window = std::nullopt) {
  NopayStart start;
  start.trialId = 42;
  start.flow = NopayFlow::b;
  start.startExpiresAt = window;
  return m.onStarted(start);
}

// Reaches active through onStatus, so the state also carries a status object, and the start window
// and connect fields are cleared as in real use.
NopayState active(time::WallTime expires) {
  return m.onStatus(started(), status(NopayTrialState::active, [&](TrialStatus& s) { s.expiresAt = expires; }), T0);
}

// The status reports a stop, not an expiry, and has no expiresAt of its own, so the state keeps
// the 60 s expiry from active().
NopayState ended(bool bonus, std::optional<time::WallTime> endedAt = T0) {
  NopayState s = m.onStatus(active(at(60s)), status(NopayTrialState::ended, [&](TrialStatus& st) {
                              st.bonusAvailable = bonus;
                              st.endReason = NopayEndReason::stopped;
                            }),
                            T0);
  // Overwritten by hand because onStatus always dates an end; this is how a test gets an ended
  // state with no end time.
  s.endedAt = endedAt;
  return s;
}

TEST(NopayMachineTest, AFreshStartAndItsTextForm) {
  const NopayState s = started(at(10min));
  EXPECT_EQ(s.phase, NopayPhase::started);
  EXPECT_EQ(s.trialId, 42);
  EXPECT_EQ(s.flow, NopayFlow::b);
  EXPECT_EQ(s.sessionNo, 1);
  EXPECT_EQ(s.leaseSeconds, 90);
  EXPECT_EQ(s.startExpiresAt, at(10min));
  EXPECT_EQ(s.toString(), "NopayState(started trial=42 session=1 expires=null ended=null)");
  NopayState e = m.onLocalEnd(active(at(60s)), NopayEndReason::trafficCap, T0);
  // The first 29 characters stop inside "session", before the expiry time, so the check does not
  // depend on how times are formatted.
  EXPECT_EQ(e.toString().substr(0, 29), "NopayState(ended trial=42 ses");
  EXPECT_NE(e.toString().find(" ended=trafficCap)"), std::string::npos) << e.toString();
  EXPECT_EQ(NopayState{}.toString(), "NopayState(none trial=null session=1 expires=null ended=null)");
}

// Each server state, applied over a state that has something in every field it may clear.
TEST(NopayMachineTest, EachServerStateSetsItsPhaseAndClearsWhatNoLongerHolds) {
  NopayState busy = m.onConnectIssued(started(at(10min)), connect("r-1"), at(1s));
  // These fields are filled by hand because no single path through the machine leaves them all
  // set: a real connect, for one, clears the prepared pair.
  busy.preparedRequestId = "p-1";
  busy.preparedIssuedAt = at(1s);
  busy.expiresAt = at(5min);
  busy.pausedRemainingS = 30;
  busy.endedAt = at(2s);
  busy.endReason = NopayEndReason::stopped;

  struct Case {
    NopayTrialState server;
    NopayPhase phase;
    bool keepsConnect, keepsPrepared, keepsWindow, keepsPausedLeft;
  };
  // The flags say which fields survive. An unknown server state leaves the phase at the connecting
  // that busy already had, while active and ended drop all four groups.
  const Case cases[] = {
      {NopayTrialState::started, NopayPhase::started, false, true, true, true},
      {NopayTrialState::connecting, NopayPhase::connecting, true, true, true, true},
      {NopayTrialState::active, NopayPhase::active, false, false, false, false},
      {NopayTrialState::paused, NopayPhase::paused, false, true, true, true},
      {NopayTrialState::ended, NopayPhase::ended, false, false, false, false},
      {NopayTrialState::unknown, NopayPhase::connecting, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.server));
    // The status says 77 s and the old state says 30 s, so the paused case can tell which of the
    // two was used.
    const NopayState s = m.onStatus(busy, status(c.server, [](TrialStatus& st) { st.remainingS = 77; }), at(3s));
    EXPECT_EQ(s.phase, c.phase);
    EXPECT_EQ(s.connectRequestId.has_value(), c.keepsConnect);
    EXPECT_EQ(s.connectIssuedAt.has_value(), c.keepsConnect);
    EXPECT_EQ(s.preparedRequestId.has_value(), c.keepsPrepared);
    EXPECT_EQ(s.startExpiresAt.has_value(), c.keepsWindow);
    EXPECT_EQ(s.expiresAt, at(5min)) << "a status without expires_at keeps the old one";
    ASSERT_TRUE(s.status);
    if (c.server == NopayTrialState::paused) {
      // Paused takes the number from the status; the other states keep the old 30 or clear it.
      EXPECT_EQ(s.pausedRemainingS, 77);
    } else {
      EXPECT_EQ(s.pausedRemainingS.has_value(), c.keepsPausedLeft);
    }
  }
  // A connecting status keeps the issue time it has, else takes now.
  EXPECT_EQ(m.onStatus(busy, status(NopayTrialState::connecting), at(3s)).connectIssuedAt, at(1s));
  // started() has no issue time, so the time passed in, 3 s, becomes the start of the lease.
  EXPECT_EQ(m.onStatus(started(), status(NopayTrialState::connecting), at(3s)).connectIssuedAt, at(3s));
}

TEST(NopayMachineTest, StaleStatusesAndTheCommonFields) {
  const NopayState s = m.onStatus(started(), status(NopayTrialState::active, [](TrialStatus& st) {
                                    st.serverNow = at(10s);
                                    st.sessionNo = 3;
                                  }),
                                  T0);
  const NopayState older = m.onStatus(s, status(NopayTrialState::ended, [](TrialStatus& st) { st.serverNow = at(9s); }), T0);
  EXPECT_EQ(older, s) << "an answer older than the last applied changes nothing";
  // Comparing shared_ptr values compares addresses, so this shows that the very same status object
  // was kept.
  EXPECT_EQ(older.status, s.status);

  // Same serverNow as the last status, with the trial id at 0 and no flow, so one call covers both
  // the tie and the two fallbacks.
  const NopayState same = m.onStatus(s, status(NopayTrialState::paused, [](TrialStatus& st) {
                                       st.serverNow = at(10s);
                                       st.trialId = 0;
                                       st.flow.reset();
                                     }),
                                     T0);
  EXPECT_EQ(same.phase, NopayPhase::paused) << "an equal server_now is not older";
  EXPECT_EQ(same.trialId, 42) << "trial id 0 keeps the old id";
  EXPECT_EQ(same.flow, NopayFlow::b);
  EXPECT_EQ(same.sessionNo, 1) << "session_no is the status's (its default 1)";
  EXPECT_EQ(s.sessionNo, 3);
}

TEST(NopayMachineTest, EndedStatusesSetTheEndOnce) {
  const NopayState live = active(at(60s));
  // Three times compete here: the old expiry at 60 s, the reported one at 50 s and the arrival at
  // 70 s. The reported one must win.
  const NopayState expired = m.onStatus(live, status(NopayTrialState::ended, [](TrialStatus& st) {
                                          st.endReason = NopayEndReason::expired;
                                          st.expiresAt = at(50s);
                                        }),
                                        at(70s));
  EXPECT_EQ(expired.endedAt, at(50s)) << "an expiry ends at expires_at";
  EXPECT_EQ(expired.endReason, NopayEndReason::expired);
  // The end time is kept but the reason is not: it is taken anew from each ended status.
  const NopayState again = m.onStatus(expired, status(NopayTrialState::ended), at(90s));
  EXPECT_EQ(again.endedAt, at(50s)) << "a second ended status keeps the first end";
  EXPECT_EQ(again.endReason, NopayEndReason::unknown) << "no end reason reads as unknown";
  // For a reason other than expiry the end is dated at arrival, even though the state knows an
  // expiry at 60 s.
  EXPECT_EQ(m.onStatus(live, status(NopayTrialState::ended, [](TrialStatus& st) { st.endReason = NopayEndReason::paid; }), at(70s)).endedAt,
            at(70s));
}

TEST(NopayMachineTest, ConnectsRealPreparedAndInTheBonusWindow) {
  struct Case {
    const char* name;
    NopayState from;
    bool prepared;
    NopayPhase phase;
    std::optional<std::string> connectId, preparedId;
    std::int64_t session;
  };
  NopayState withPrepared = m.onConnectIssued(started(), connect("p-1", true, 30), at(1s));
  // Rows where a connect is refused expect the starting state's own values. The bonus row is the
  // one that raises the session, from 1 to 2.
  const Case cases[] = {
      {"prepared while started", started(), true, NopayPhase::started, std::nullopt, "p-1", 1},
      {"prepared while connecting", m.onConnectIssued(started(), connect("r-0"), T0), true, NopayPhase::connecting,
       "r-0", std::nullopt, 1},
      {"real over a prepared one", withPrepared, false, NopayPhase::connecting, "p-1", std::nullopt, 1},
      {"real while active", active(at(60s)), false, NopayPhase::active, std::nullopt, std::nullopt, 1},
      {"real while none", NopayState{}, false, NopayPhase::none, std::nullopt, std::nullopt, 1},
      {"real, ended with a bonus", ended(true), false, NopayPhase::connecting, "p-1", std::nullopt, 2},
      {"real, ended without a bonus", ended(false), false, NopayPhase::ended, std::nullopt, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Real and prepared connects use the same id, so the field it lands in shows how it was
    // treated. At 2 s the bonus window of an end at T0 is still open.
    const NopayState s = m.onConnectIssued(c.from, connect("p-1", c.prepared, 30), at(2s));
    EXPECT_EQ(s.phase, c.phase);
    EXPECT_EQ(s.connectRequestId, c.connectId);
    EXPECT_EQ(s.preparedRequestId, c.preparedId);
    EXPECT_EQ(s.sessionNo, c.session);
    // A refused connect returns the state as it was, with its old lease, so the lease is checked
    // only after a change.
    if (s != c.from) {
      EXPECT_EQ(s.leaseSeconds, 30) << "a change takes the connect's lease";
    }
  }
  const NopayState bonus = m.onConnectIssued(ended(true), connect("b-1"), at(2s));
  EXPECT_FALSE(bonus.endedAt);
  EXPECT_FALSE(bonus.endReason);
  // This clears a real value: ended() still carried the expiry at 60 s.
  EXPECT_FALSE(bonus.expiresAt);
  EXPECT_EQ(m.onConnectIssued(started(), connect("p", true), at(2s)).preparedIssuedAt, at(2s));
}

TEST(NopayMachineTest, TicksOnTheLimits) {
  struct Case {
    const char* name;
    NopayState from;
    time::Duration now;
    NopayPhase phase;
    std::optional<NopayEndReason> reason;
    std::optional<time::WallTime> endedAt;
  };
  const NopayState issued = m.onConnectIssued(started(), connect("r-1"), T0);
  // The window closes at 60 s, before the lease lapses at 90 + 5 = 95 s, so a single tick has to
  // go from connecting through started to ended.
  const NopayState issuedLateWindow = m.onConnectIssued(started(at(60s)), connect("r-1"), T0);
  // Rows come in pairs just before and exactly on a limit, since a limit counts as lapsed at the
  // instant itself. The expired row is ticked at 5 s but ends at T0, its expiry. The paused row is
  // an hour past its expiry and must not end.
  const Case cases[] = {
      {"active, 4 s past expiry", active(T0), 4s, NopayPhase::active, std::nullopt, std::nullopt},
      {"active, 5 s past expiry", active(T0), 5s, NopayPhase::ended, NopayEndReason::expired, T0},
      {"lease not lapsed", issued, 94s, NopayPhase::connecting, std::nullopt, std::nullopt},
      {"lease lapsed", issued, 95s, NopayPhase::started, std::nullopt, std::nullopt},
      {"lease lapsed after the start window", issuedLateWindow, 95s, NopayPhase::ended, NopayEndReason::abandoned,
       at(60s)},
      {"start window not lapsed", started(at(60s)), 59s, NopayPhase::started, std::nullopt, std::nullopt},
      {"start window lapsed", started(at(60s)), 60s, NopayPhase::ended, NopayEndReason::abandoned, at(60s)},
      {"paused", m.onStatus(active(T0), status(NopayTrialState::paused), T0), 1h, NopayPhase::paused, std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NopayState s = m.tick(c.from, at(c.now));
    EXPECT_EQ(s.phase, c.phase);
    EXPECT_EQ(s.endReason, c.reason);
    EXPECT_EQ(s.endedAt, c.endedAt);
    // Once a state has left connecting, no connect id may remain.
    if (s.phase != NopayPhase::connecting) {
      EXPECT_FALSE(s.connectRequestId);
    }
  }
  const NopayState prepared = m.onConnectIssued(started(), connect("p", true, 10), T0);
  EXPECT_TRUE(m.tick(prepared, at(14s)).preparedRequestId);
  EXPECT_FALSE(m.tick(prepared, at(15s)).preparedRequestId) << "a prepared connect lapses with its lease + 5 s";
  const NopayState quiet = active(at(1h));
  // Full equality includes the status pointer, so a tick with nothing due must not even replace
  // the status object.
  EXPECT_EQ(m.tick(quiet, at(1s)), quiet);
}

TEST(NopayMachineTest, LocalEndsAndErrors) {
  const NopayState live = active(at(60s));
  EXPECT_EQ(m.onLocalEnd(live, NopayEndReason::expired, at(90s)).endedAt, at(60s))
      << "an expiry ends at expiresAt, not at the given time";
  EXPECT_EQ(m.onLocalEnd(live, NopayEndReason::stopped, at(90s)).endedAt, at(90s));
  const NopayState over = m.onLocalEnd(live, NopayEndReason::stopped, at(90s));
  // The first end stands: neither the reason nor the time of the second call is taken.
  EXPECT_EQ(m.onLocalEnd(over, NopayEndReason::expired, at(99s)), over);
  EXPECT_EQ(m.onLocalEnd(NopayState{}, NopayEndReason::stopped, at(99s)), NopayState{});

  EXPECT_EQ(m.onError(live, NopayMachineError::unauthorized, T0), NopayState{});
  const NopayState revoked = m.onError(NopayState{}, NopayMachineError::revoked, at(3s));
  EXPECT_EQ(revoked.phase, NopayPhase::ended) << "revoked ends even a state without a test drive";
  EXPECT_EQ(revoked.endedAt, at(3s));
  EXPECT_EQ(revoked.endReason, NopayEndReason::revoked);

  // Set by hand, because onStatus clears these ids when it makes a state active.
  NopayState activeWithIds = live;
  activeWithIds.connectRequestId = "r";
  activeWithIds.connectIssuedAt = T0;
  activeWithIds.preparedRequestId = "p";
  activeWithIds.preparedIssuedAt = T0;
  const NopayState lapsed = m.onError(activeWithIds, NopayMachineError::leaseLapsed, T0);
  EXPECT_EQ(lapsed, live) << "leaseLapsed keeps active and clears only the connect and prepared ids";
  // From connecting the same error does change the phase, back to started, so another route can be
  // tried.
  EXPECT_EQ(m.onError(m.onConnectIssued(started(), connect("r"), T0), NopayMachineError::leaseLapsed, T0).phase,
            NopayPhase::started);
  EXPECT_EQ(m.onError(live, NopayMachineError::other, T0), live);
}

TEST(NopayMachineTest, ConfirmsTakeTheDeadlineOnlyWithoutAnExpiry) {
  NopayConfirm confirm;
  confirm.status = status(NopayTrialState::active);
  confirm.deadlineMs = time::toUnixMillis(at(300s));
  // started() has no expiry and the status brings none, so the deadline fills the gap.
  EXPECT_EQ(m.onConfirmed(started(), confirm, T0).expiresAt, at(300s));
  // Now both are present, 200 s from the status and 300 s as the deadline, and the status wins.
  confirm.status.expiresAt = at(200s);
  EXPECT_EQ(m.onConfirmed(started(), confirm, T0).expiresAt, at(200s));
  // A confirm may also report a pause: the phase comes from its status and is not forced to
  // active.
  confirm.status.state = NopayTrialState::paused;
  EXPECT_EQ(m.onConfirmed(started(), confirm, T0).phase, NopayPhase::paused);
}

TEST(NopayMachineTest, RemainingSecondsAndTheBonusWindow) {
  const NopayState live = active(at(60s));
  struct Case {
    const char* name;
    NopayState state;
    time::Duration now;
    std::optional<std::int64_t> left;
  };
  NopayState paused = m.onStatus(live, status(NopayTrialState::paused, [](TrialStatus& s) { s.remainingS = 33; }), T0);
  // Active with no expiry is the one running case that must fall back to the server's own
  // remaining seconds.
  NopayState activeNoExpiry = m.onStatus(started(), status(NopayTrialState::active, [](TrialStatus& s) { s.remainingS = 12; }), T0);
  // At 58.8 s there are 1200 ms left, which rounds up to 2. With 400 us left the value is cut to 0
  // ms before rounding, so it gives 0 and not 1.
  const Case cases[] = {
      {"1.2 s left", live, 58800ms, 2},
      {"0.0004 s left", live, 60s - 400us, 0},
      {"past", live, 70s, 0},
      {"active without expiry", activeNoExpiry, 0s, 12},
      {"paused", paused, 0s, 33},
      {"ended", ended(false), 0s, 0},
      {"started", started(), 0s, std::nullopt},
      {"none", NopayState{}, 0s, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(m.remainingSeconds(c.state, at(c.now)), c.left) << c.name;

  EXPECT_TRUE(m.bonusWindowOpen(ended(true, std::nullopt), at(100h)));
  // The window is open until 1 ms before endedAt + 86400 s and closed at that exact instant.
  EXPECT_TRUE(m.bonusWindowOpen(ended(true, T0), at(86400s) - 1ms));
  EXPECT_FALSE(m.bonusWindowOpen(ended(true, T0), at(86400s)));
  EXPECT_FALSE(m.bonusWindowOpen(ended(false, T0), at(1s)));
  // A state that is still active has no bonus window, whatever its status says.
  EXPECT_FALSE(m.bonusWindowOpen(live, at(1s)));
}

}  // namespace
}  // namespace korvel::app
