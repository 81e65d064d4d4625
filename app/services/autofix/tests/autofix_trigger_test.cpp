/*
 * Feeds connects, traffic checks, give-ups, disconnects and dismissals to AutofixTrigger and
 * checks what it remembers and decides. The records are static state shared by the whole process,
 * so table rows reset them before they record anything, and the fixture resets them around each of
 * its tests. Effects are read back through revision(), the local reason, the record that of()
 * returns for a service, and reasonFor(), which also weighs the connection_health the service
 * carries. The fixture's clock moves when a test moves it, which lets the limits of 20, 90, 240
 * and 600 seconds be checked to the second.
 */
#include "app/services/autofix/autofix_trigger.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/call_results/platform_permission_code.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// A connect a platform permission refused is no failure of the tunnel: the trouble-shooter
// leaves it out. Any other failure counts.
TEST(AutofixTriggerTest, ConnectsRefusedByAPlatformPermissionAreNotCounted) {
  struct Case {
    std::string detail;
    bool counted;
  };
  // The permission codes stand alone, before other text and after it, so a code has to be found
  // anywhere in the detail; comparing the whole detail would let the second and third rows count.
  const Case cases[] = {
      {std::string(PlatformPermissionCode::kVpnPermissionDenied), false},
      {std::string(PlatformPermissionCode::kVpnPermissionDenied) + ": the user said no", false},
      {"start failed: " + std::string(PlatformPermissionCode::kSystemExtensionApprovalRequired), false},
      // Only the approval is the user's to give; a failed extension is a failure.
      {std::string(PlatformPermissionCode::kSystemExtensionError), true},
      {"DRAXO_START_TIMEOUT: no answer", true},
  };
  for (const Case& c : cases) {
    AutofixTrigger::resetRecords();
    // Read after the reset, so that the record below is the one thing that can make the
    // difference.
    const int before = AutofixTrigger::revision().value();
    AutofixTrigger::recordConnect("korvel-draxo", {.reason = ConnectResultReason::platformRejected, .detail = c.detail},
                                  "svc-1");
    EXPECT_EQ(AutofixTrigger::revision().value() != before, c.counted) << c.detail;
    EXPECT_EQ(AutofixTrigger::localReason("svc-1") == AutofixLocalReason::connectFailed, c.counted) << c.detail;
  }
  // This test runs without the fixture and has to clear the shared records itself, or the last
  // row's failure would stay behind for later tests.
  AutofixTrigger::resetRecords();
}

// The trigger on virtual time: the clock starts at 2026-01-01T00:00:00Z, and at(s) moves it
// to that many seconds after the start.
class AutofixTriggerClockTest : public testing::AppLoopTest {
 public:  // the decision's cases step the clock through the fixture
  // Records outlive a test object, so both ends clear them: a test neither inherits records nor
  // leaves some to tests outside this fixture.
  AutofixTriggerClockTest() { AutofixTrigger::resetRecords(); }
  ~AutofixTriggerClockTest() override { AutofixTrigger::resetRecords(); }

  // Times are absolute, not steps: at(150) followed by at(500) advances by 350 s. A target behind
  // the clock fails the assertion, which leaves this helper but not the calling test.
  void at(int seconds) {
    const time::WallTime target = start + std::chrono::seconds(seconds);
    ASSERT_GE(target, clock.wallNow()) << "a case's steps go forward in time";
    executor.advance(target - clock.wallNow());
  }
  // The ISO text of a moment that many seconds after the start.
  std::string iso(int seconds) const { return time::formatIso8601(start + std::chrono::seconds(seconds)); }
  // Members of extra are laid over the plain id, which is how a case adds its access, its
  // organization or its connection_health.
  static std::shared_ptr<const ActiveService> service(const json::Json& extra = json::Json::object()) {
    json::Json v{{"id", "svc-1"}};
    for (const auto& [key, value] : extra.items()) v[key] = value;
    return ActiveService::fromJson(v);
  }
  // The defaults make a failure that counts: a timeout without a detail. It is static, like
  // succeed and revision, so that table lambdas without a capture can call it.
  static void fail(const std::string& protocol = "wireguard", const std::string& id = "svc-1",
                   ConnectResultReason reason = ConnectResultReason::timeout, std::string detail = "") {
    AutofixTrigger::recordConnect(protocol, {.reason = reason, .detail = detail}, id);
  }
  static void succeed(const std::string& protocol = "wireguard", const std::string& id = "svc-1") {
    AutofixTrigger::recordConnect(protocol, {.reason = ConnectResultReason::success}, id);
  }
  static int revision() { return AutofixTrigger::revision().value(); }

  toolkit::async::Executor::Scope scope{executor};
  // Taken once when the fixture is built and never moved, so it stays the zero for at() and iso()
  // however far the clock has run.
  const time::WallTime start = clock.wallNow();
};

// Failures count at most once per 20 s and for 600 s; one is enough for a local reason.
TEST_F(AutofixTriggerClockTest, FailuresAreSpacedAndExpire) {
  struct Case {
    const char* name;
    std::vector<int> failuresAt;
    int checkedAt;
    std::size_t counted;
  };
  // In the row with 0, 19 and 25, the failure at 19 is too close to 0 and is ignored, while 25 is
  // measured from 0 and counts. Measured from the ignored one it would be 6 s apart and the result
  // 1. In the last row the failures are 601 s and 301 s old at the check, so one remains.
  const Case cases[] = {
      {"one failure is a reason", {0}, 0, 1},
      {"19 s apart count once", {0, 19}, 19, 1},
      {"20 s apart count twice", {0, 20}, 20, 2},
      {"spacing runs from the last counted one", {0, 19, 25}, 25, 2},
      {"exactly 600 s old stays", {0}, 600, 1},
      {"601 s old is dropped", {0}, 601, 0},
      {"only the old one goes", {0, 300}, 601, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutofixTrigger::resetRecords();
    // The clock is not set back between rows, so each row's seconds run from the moment the row
    // begins.
    const time::WallTime base = clock.wallNow();
    for (int s : c.failuresAt) {
      executor.advance(base + std::chrono::seconds(s) - clock.wallNow());
      fail();
    }
    executor.advance(base + std::chrono::seconds(c.checkedAt) - clock.wallNow());
    AutofixTrigger& record = AutofixTrigger::of("svc-1");
    EXPECT_EQ(record.localReason(),
              c.counted > 0 ? std::optional(AutofixTriggerReason::connectFailed) : std::nullopt);
    EXPECT_EQ(record.failureTimes().size(), c.counted) << "the local reason prunes the list itself";
  }
}

// The latest outcome of each protocol, after a sequence of records of one service.
TEST_F(AutofixTriggerClockTest, EachProtocolKeepsItsLatestOutcome) {
  // The accented letters take two bytes each, so the text has 313 characters in 316 bytes. A cut
  // at 300 characters keeps 290 + 3 + 7; a cut at 300 bytes would keep just four of the y's.
  const std::string longDetail = std::string(290, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9" + std::string(20, 'y');
  struct Case {
    const char* name;
    std::function<void()> records;
    AutofixProtocolOutcome wireguard;  // `at` is the start
  };
  // A traffic check or a give-up yields connected = true even with no connect recorded before it.
  // Traffic left unset means not measured, which is different from false.
  const Case cases[] = {
      {"a failed connect", [] { fail(); },
       {.protocol = "wireguard", .connected = false, .reason = "timeout"}},
      {"a failure keeps its detail", [] { fail("wireguard", "svc-1", ConnectResultReason::platformRejected, "no tun"); },
       {.protocol = "wireguard", .connected = false, .reason = "platformRejected", .detail = "no tun"}},
      {"a long detail is cut to 300 characters",
       [&] { fail("wireguard", "svc-1", ConnectResultReason::unknown, longDetail); },
       {.protocol = "wireguard", .connected = false, .reason = "unknown",
        .detail = std::string(290, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9" + std::string(7, 'y')}},
      {"a success", [] { succeed(); }, {.protocol = "wireguard", .connected = true}},
      {"a stuck connect", [] { AutofixTrigger::recordStuck("wireguard", "svc-1"); },
       {.protocol = "wireguard", .connected = false, .reason = "stuck"}},
      {"traffic seen", [] { AutofixTrigger::recordTraffic(true, "wireguard", "svc-1"); },
       {.protocol = "wireguard", .connected = true, .traffic = true}},
      {"no traffic", [] { AutofixTrigger::recordTraffic(false, "wireguard", "svc-1"); },
       {.protocol = "wireguard", .connected = true, .traffic = false, .reason = "tunnel_dead"}},
      {"a give-up", [] { AutofixTrigger::recordGaveUp("wireguard", "svc-1"); },
       {.protocol = "wireguard", .connected = true, .traffic = false, .reason = "tunnel_dead"}},
      {"a success after a dead tunnel keeps the reason, traffic unmeasured",
       [] {
         // What a success does to an earlier reason depends on that reason: tunnel_dead survives
         // while traffic goes back to unset, whereas the timeout in the next row is dropped.
         AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");
         succeed();
       },
       {.protocol = "wireguard", .connected = true, .reason = "tunnel_dead"}},
      {"a success after a failure has no reason",
       [] {
         fail();
         succeed();
       },
       {.protocol = "wireguard", .connected = true}},
      {"another protocol leaves it alone",
       [] {
         fail();
         succeed("korvel-draxo");
       },
       {.protocol = "wireguard", .connected = false, .reason = "timeout"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutofixTrigger::resetRecords();
    // The clock stands still while the row records, so the moment read here is exactly the one the
    // outcome must carry.
    const time::WallTime when = clock.wallNow();
    c.records();
    AutofixProtocolOutcome expected = c.wireguard;
    expected.at = when;
    const auto& outcomes = AutofixTrigger::of("svc-1").outcomes();
    ASSERT_TRUE(outcomes.contains("wireguard"));
    // The JSON forms are compared, where an unset traffic is an absent member and a measured one
    // is true or false, so the two cannot be mixed up.
    EXPECT_EQ(outcomes.at("wireguard").toJson(), expected.toJson());
    // Gives the next row a different moment, so an outcome left over from this row would show by
    // its time.
    executor.advance(1s);
  }
}

TEST_F(AutofixTriggerClockTest, TheLastProtocolIsTheLatestRecordsAndFreeServicesShareOne) {
  EXPECT_EQ(AutofixTrigger::instance().lastProtocolFor("svc-1"), std::nullopt);
  EXPECT_EQ(AutofixTrigger::localReason("svc-1"), AutofixLocalReason::none);
  EXPECT_EQ(AutofixTrigger::instance().lastProtocolFor("free:1"), std::nullopt) << "asking makes no record";
  fail("wireguard", "free:1");
  at(5);
  succeed("korvel-draxo", "free:2");
  at(10);
  AutofixTrigger::recordStuck("", "free:1");  // no protocol: no outcome, the failure counts
  // Equal addresses mean one shared record, so what was recorded above under free:1 and free:2 is
  // visible through either id below.
  EXPECT_EQ(&AutofixTrigger::of("free:1"), &AutofixTrigger::of("free:saved"));
  EXPECT_EQ(AutofixTrigger::instance().lastProtocolFor("free:1"), "korvel-draxo");
  EXPECT_EQ(AutofixTrigger::localReason("free:2"), AutofixLocalReason::connectFailed)
      << "a failure of one free service is one of all";
  // Korvel-draxo was recorded at 5 s and wireguard at 0 s, hence this order. The stuck connect at
  // 10 s named no protocol and adds no third entry.
  const std::vector<AutofixProtocolOutcome> newestFirst = AutofixTrigger::of("free:2").protocols();
  ASSERT_EQ(newestFirst.size(), 2u);
  EXPECT_EQ(newestFirst[0].protocol, "korvel-draxo");
  EXPECT_EQ(newestFirst[1].protocol, "wireguard");
  EXPECT_EQ(AutofixTrigger::instance().lastProtocolFor("svc-1"), std::nullopt) << "other services are apart";
}

TEST_F(AutofixTriggerClockTest, OfflineFailuresAndStuckConnectsGoUnrecordedFor90Seconds) {
  // This success creates the record of svc-1 before the quiet period. An ignored failure can
  // therefore still update its recent protocol, while svc-2, which has no record yet, gets none.
  succeed("korvel-draxo");
  AutofixTrigger::markOffline();
  const int before = revision();
  at(30);
  fail("wireguard");
  AutofixTrigger::recordStuck("wireguard", "svc-1");
  AutofixTrigger::recordStuck("wireguard", "svc-2");
  EXPECT_EQ(revision(), before) << "marking offline and the ignored records raise nothing";
  AutofixTrigger& record = AutofixTrigger::of("svc-1");
  EXPECT_EQ(record.recentProtocol(), "wireguard") << "the attempted protocol is still the latest";
  EXPECT_FALSE(record.outcomes().contains("wireguard"));
  EXPECT_TRUE(record.failureTimes().empty());
  EXPECT_EQ(AutofixTrigger::instance().lastProtocolFor("svc-2"), std::nullopt) << "no record is made";

  // Successes and traffic checks are recorded meanwhile.
  succeed("korvel-draxo");
  AutofixTrigger::recordTraffic(false, "korvel-draxo", "svc-1");
  // One step for the success and one for the traffic check: the quiet period holds back failed and
  // stuck connects, not these two.
  EXPECT_EQ(revision(), before + 2);
  EXPECT_EQ(record.outcomes().at("korvel-draxo").reason, "tunnel_dead");

  // Offline was marked at 0 s and the limit is inclusive, so a failure at 90 s is ignored and the
  // one at 91 s is the first to count.
  at(90);
  fail("wireguard");
  EXPECT_TRUE(record.failureTimes().empty()) << "the period's last instant is still quiet";
  at(91);
  fail("wireguard");
  EXPECT_EQ(record.failureTimes().size(), 1u);
}

TEST_F(AutofixTriggerClockTest, FailuresOfThisDevicesOwnDnsHandOverAreNotHeldAgainstTheService) {
  struct Case {
    std::string detail;
    bool local;
  };
  // The resolver file's path is not enough alone, nor is the read-only error: the path with
  // "permission denied" counts against the service, and so does the read-only error without the
  // path. Together they mark a local fault, and the upper-case row shows that letter case does not
  // matter.
  const Case cases[] = {
      {"", false},
      {"This computer's DNS could not be switched to the tunnel.", true},
      {"start: a temporary file next to /etc/resolv.conf could not be created", true},
      {"open /etc/RESOLV.CONF: READ-ONLY FILE SYSTEM", true},
      {"open /etc/resolv.conf: permission denied", false},
      {"read-only file system", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    // The classifier is asked directly first and its effect on the record is checked after, so a
    // failure here can be told from one in how recordConnect uses it.
    EXPECT_EQ(AutofixTrigger::_isLocalDnsHandoverError(c.detail), c.local);
    AutofixTrigger::resetRecords();
    const int before = revision();
    fail("wireguard", "svc-1", ConnectResultReason::platformRejected, c.detail);
    EXPECT_EQ(revision() == before, c.local);
    EXPECT_EQ(AutofixTrigger::localReason("svc-1") == AutofixLocalReason::connectFailed, !c.local);
  }
}

// A protocol whose engine this system lacks is nothing the trouble-shooter can fix: such a
// connect is not held against the service, so no offer follows it. A failed start of a
// present engine still counts.
TEST_F(AutofixTriggerClockTest, ConnectsOfAnEngineThisSystemLacksAreNotCounted) {
  struct Case {
    std::string detail;
    bool counted;
  };
  // Every row is recorded with the same protocol and the reason unknown, so the code inside the
  // detail is what decides. Naming the engine is not enough: the first and the last row both speak
  // of Hysteria, and just the first is left out.
  const Case cases[] = {
      {"ChannelError: MISSING_BINARY: Hysteria is not available on this system: quillon_core.dll not found", false},
      {"ChannelError: ENGINE_UNAVAILABLE: The Xray engine is not available in this build", false},
      {"UNSUPPORTED_PROTOCOL: Protocol is not supported by the Xray bridge", false},
      {"ChannelError: CONNECT_FAILED: wireguard.exe /installtunnelservice exited with code 1", true},
      {"ChannelError: CONNECT_FAILED: Hysteria did not negotiate the tunnel", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    AutofixTrigger::resetRecords();
    fail("hysteria", "svc-1", ConnectResultReason::unknown, c.detail);
    EXPECT_EQ(AutofixTrigger::localReason("svc-1") == AutofixLocalReason::connectFailed, c.counted);
    // The service carries no connection_health, so a reason here can come from the local record
    // alone.
    EXPECT_EQ(AutofixTrigger::reasonFor(*service()).has_value(), c.counted);
  }
}

// An empty service id, an empty protocol on a connect or a superseded connect must leave no trace.
// An empty protocol is treated differently by recordStuck, which counts the failure when the
// service is named.
TEST_F(AutofixTriggerClockTest, IgnoredCallsChangeNothing) {
  const int before = revision();
  succeed("wireguard", "");
  fail("", "svc-1");
  AutofixTrigger::recordConnect("wireguard", {.reason = ConnectResultReason::superseded}, "svc-1");
  AutofixTrigger::recordStuck("wireguard", "");
  AutofixTrigger::recordTraffic(false, "wireguard", "");
  AutofixTrigger::recordGaveUp("wireguard", "");
  AutofixTrigger::recordDisconnected(std::nullopt);
  AutofixTrigger::recordDisconnected("");
  AutofixTrigger::resolved("");
  AutofixTrigger::dismiss("");
  AutofixTrigger::markFresh("");
  EXPECT_EQ(revision(), before);
  // The failure without a protocol and the superseded connect did name svc-1, so this shows that
  // they created no record with a last protocol.
  EXPECT_EQ(AutofixTrigger::instance().lastProtocolFor("svc-1"), std::nullopt);
}

// Give-ups, traffic, disconnects, fixes and dismissals move the record between its states.
TEST_F(AutofixTriggerClockTest, TheDeadMarkAndFailuresAreClearedByWhatShowsTheServiceWorks) {
  struct Case {
    const char* name;
    std::function<void()> then;
    std::optional<AutofixTriggerReason> reason;
  };
  // Clearing differs by event: traffic, a connect, resolved, dismissed and fresh remove both the
  // dead mark and the failure, while a disconnect removes the mark and leaves the failure.
  const Case cases[] = {
      {"nothing", [] {}, AutofixTriggerReason::tunnelDead},
      {"no traffic again", [] { AutofixTrigger::recordTraffic(false, "wireguard", "svc-1"); },
       AutofixTriggerReason::tunnelDead},
      {"traffic", [] { AutofixTrigger::recordTraffic(true, "wireguard", "svc-1"); }, std::nullopt},
      {"a disconnect leaves the failure", [] { AutofixTrigger::recordDisconnected("svc-1"); },
       AutofixTriggerReason::connectFailed},
      {"a connect", [] { succeed(); }, std::nullopt},
      {"resolved", [] { AutofixTrigger::resolved("svc-1"); }, std::nullopt},
      {"dismissed", [] { AutofixTrigger::dismiss("svc-1"); }, std::nullopt},
      {"fresh", [] { AutofixTrigger::markFresh("svc-1"); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutofixTrigger::resetRecords();
    // Sets up two reasons at once. The give-up's dead mark outranks the failure, so the untouched
    // record says tunnelDead, and connectFailed shows again once the mark alone is gone.
    fail();
    AutofixTrigger::recordGaveUp("wireguard", "svc-1");
    const int before = revision();
    c.then();
    EXPECT_EQ(AutofixTrigger::of("svc-1").localReason(), c.reason);
    // The failure and the give-up both concern wireguard, so they share one outcome, and no later
    // step may remove it.
    EXPECT_EQ(AutofixTrigger::of("svc-1").outcomes().size(), 1u) << "outcomes are kept";
    // Each call raises the revision exactly once, even the repeated missing traffic that leaves
    // the reason as it was. The first row makes no call and is skipped.
    if (std::string(c.name) != "nothing") {
      EXPECT_EQ(revision(), before + 1);
    }
  }
}

// The decision: what the record and the backend's verdict (reason "connect_failed", last
// failure at 100 s, unless the case says otherwise) make of a service.
TEST_F(AutofixTriggerClockTest, TheReasonToOfferTheTroubleShooter) {
  using R = AutofixTriggerReason;
  struct Case {
    const char* name;
    std::function<void(AutofixTriggerClockTest&)> records;  // steps from time 0, ending before checkAt
    json::Json health;                                       // null: the service has none
    std::optional<R> reason;
    json::Json service = json::Json::object();
    // 500 s is past the 240 s fresh period but within the 600 s a failure at 0 s stays valid. Rows
    // about those limits set their own time, 200 or 601.
    int checkAt = 500;
  };
  const auto health = [this](const char* reason, int lastFailure) {
    return json::Json{{"needs_fix", true}, {"reason", reason}, {"last_failure_at", iso(lastFailure)}};
  };
  const json::Json connectFailed = health("connect_failed", 100);
  // The rows fix an order: a guest or corporate service gets no offer whatever else is known, then
  // the local reason decides, then the backend's verdict. They also fix the ties against a backend
  // failure at 100 s: a connect at 100 leaves the verdict standing and one at 150 refutes it,
  // while a dismissal at 100 already silences it. With no failure time in the verdict, an earlier
  // success is enough to refute it.
  const Case cases[] = {
      {"nothing known", [](auto&) {}, nullptr, std::nullopt},
      {"a failed connect", [](auto&) { fail(); }, nullptr, R::connectFailed},
      {"the watchdog gave up", [](auto&) { AutofixTrigger::recordGaveUp("wireguard", "svc-1"); }, nullptr,
       R::tunnelDead},
      {"the local reason comes first", [](auto&) { fail(); }, connectFailed, R::connectFailed},
      {"a guest service never", [](auto&) { fail(); }, connectFailed, std::nullopt, {{"access", "guest"}}},
      {"a corporate service never", [](auto&) { AutofixTrigger::recordGaveUp("wireguard", "svc-1"); },
       connectFailed, std::nullopt, {{"corporate_organization_id", 9}}},
      {"failures are old", [](auto&) { fail(); }, nullptr, std::nullopt, json::Json::object(), 601},
      // The backend's verdict.
      {"the backend alone", [](auto&) {}, connectFailed, R::server},
      {"no fix needed", [](auto&) {}, json::Json{{"needs_fix", false}, {"reason", "connect_failed"}}, std::nullopt},
      {"needs_fix as text", [](auto&) {}, json::Json{{"needs_fix", "true"}, {"reason", "connect_failed"}},
       std::nullopt},
      {"a connect before the failure", [](auto& t) { t.at(50); succeed(); }, connectFailed, R::server},
      {"a connect at the failure", [](auto& t) { t.at(100); succeed(); }, connectFailed, R::server},
      {"a connect after the failure", [](auto& t) { t.at(150); succeed(); }, connectFailed, std::nullopt},
      {"traffic after the failure", [](auto& t) {
         // Seen traffic refutes the verdict just as a connect does, being 50 s later than the
         // backend's failure.
         t.at(150);
         AutofixTrigger::recordTraffic(true, "wireguard", "svc-1");
       },
       connectFailed, std::nullopt},
      {"a success but no failure time", [](auto& t) { t.at(50); succeed(); },
       json::Json{{"needs_fix", true}, {"reason", "connect_failed"}}, std::nullopt},
      {"no failure time and nothing good", [](auto&) {}, json::Json{{"needs_fix", true}, {"reason", "connect_failed"}},
       R::server},
      {"dismissed after the failure", [](auto& t) { t.at(150); AutofixTrigger::dismiss("svc-1"); }, connectFailed,
       std::nullopt},
      {"dismissed before a newer failure", [](auto& t) { t.at(150); AutofixTrigger::dismiss("svc-1"); },
       health("connect_failed", 200), R::server},
      {"dismissed at the failure", [](auto& t) { t.at(100); AutofixTrigger::dismiss("svc-1"); }, connectFailed,
       std::nullopt},
      {"fresh after the test drive", [](auto&) {
         // One failure comes before the mark and one after it. At 200 s the fresh period still
         // runs, so neither of them gives a reason, nor does the backend's verdict.
         fail();
         AutofixTrigger::markFresh("svc-1");
         fail();
       },
       connectFailed, std::nullopt, json::Json::object(), 200},
      // A verdict about the tunnel needs a dead tunnel seen in this session.
      {"tunnel dead, nothing seen", [](auto&) {}, health("tunnel_dead", 300), std::nullopt},
      {"tunnel dead, no traffic seen", [](auto& t) {
         // A failed traffic check gives no local reason by itself, unlike a give-up. It serves as
         // the evidence that lets the backend's tunnel verdict through, so the result is server
         // and not tunnelDead.
         t.at(50);
         succeed();
         t.at(60);
         AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");
       },
       health("tunnel_dead", 300), R::server},
      {"tunnel dead, seen before a disconnect", [](auto& t) {
         // The dead tunnel seen at 60 s belongs to a connection that ended at 70 s, so it no
         // longer supports the verdict.
         t.at(50);
         succeed();
         t.at(60);
         AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");
         t.at(70);
         AutofixTrigger::recordDisconnected("svc-1");
       },
       health("tunnel_dead", 300), std::nullopt},
      {"tunnel dead, seen at the disconnect", [](auto& t) {
         // Both fall on 60 s, and the tie goes to the disconnect: the evidence is void.
         t.at(60);
         AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");
         AutofixTrigger::recordDisconnected("svc-1");
       },
       health("tunnel_dead", 300), std::nullopt},
      {"tunnel dead, seen before the last connect", [](auto& t) {
         // The connect at 70 s is newer than the evidence of 60 s, which therefore says nothing
         // about the present tunnel.
         t.at(60);
         AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");
         t.at(70);
         succeed();
       },
       health("tunnel_dead", 300), std::nullopt},
      {"tunnel dead, seen at the last connect", [](auto& t) {
         // Here the tie goes the other way than at a disconnect: evidence from the same moment as
         // the connect still counts, so a connect must be strictly later to void it.
         t.at(70);
         succeed();
         AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");
       },
       health("tunnel_dead", 300), R::server},
      {"closed from Russia counts as a tunnel verdict", [](auto&) {}, health("closed_from_ru", 300), std::nullopt},
      {"an unknown reason counts as a tunnel verdict", [](auto& t) {
         // A reason text the trigger does not know takes the same path as tunnel_dead, and the
         // missing traffic at 70 s is the evidence it needs.
         t.at(70);
         AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");
       },
       health("dns", 300), R::server},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutofixTrigger::resetRecords();
    // Sets the clock back so that every row counts from 0 again; without it the first at() of the
    // next row would lie in the past and fail its assertion. The records are cleared first, so
    // none is left with a time in the future.
    clock.setWallTime(start);
    c.records(*this);
    json::Json extra = c.service;
    if (!c.health.is_null()) extra["connection_health"] = c.health;
    const auto svc = service(extra);
    at(c.checkAt);
    EXPECT_EQ(AutofixTrigger::reasonFor(*svc), c.reason);
  }
  // The fresh period ends 240 s after it began: then the backend's verdict stands again.
  AutofixTrigger::resetRecords();
  clock.setWallTime(start);
  AutofixTrigger::markFresh("svc-1");
  const auto svc = service({{"connection_health", connectFailed}});
  // The limit is inclusive: 240 s is still fresh and 241 s is not. The backend's failure at 100 s
  // is later than the mark at 0 s, so after that nothing silences the verdict.
  at(240);
  EXPECT_EQ(AutofixTrigger::reasonFor(*svc), std::nullopt);
  at(241);
  EXPECT_EQ(AutofixTrigger::reasonFor(*svc), R::server);
  // Another service with neither a record nor a verdict gets no offer, so the answer above belongs
  // to svc-1 alone.
  EXPECT_EQ(AutofixTrigger::reasonFor(*ActiveService::fromJson(json::Json{{"id", "svc-2"}})), std::nullopt);
}

TEST_F(AutofixTriggerClockTest, AnOutcomeWritesOnlyWhatIsKnown) {
  // 1.500007 s after the start: the microseconds make the written time grow to six decimals, while
  // the start itself is written with three.
  const time::WallTime when = start + 1500ms + 7us;
  EXPECT_EQ((AutofixProtocolOutcome{.protocol = "wireguard", .connected = true, .at = start}).toJson(),
            json::Json::parse(R"({"protocol":"wireguard","connected":true,"at":"2026-01-01T00:00:00.000Z"})"));
  // The dumped text is compared here, which also fixes the order of the members. The false traffic
  // is written because it was measured.
  EXPECT_EQ((AutofixProtocolOutcome{.protocol = "vless", .connected = false, .traffic = false, .reason = "stuck",
                                    .detail = "d", .at = when})
                .toJson()
                .dump(),
            R"({"protocol":"vless","connected":false,"traffic":false,"reason":"stuck","detail":"d",)"
            R"("at":"2026-01-01T00:00:01.500007Z"})");
}

}  // namespace
}  // namespace korvel::app
