// The pair-entry watch against the local HTTPS backend over real TLS, its `now` on a virtual
// clock: which exits a check reads, the throttle and the one read per exit at a time, the
// exits the backend calls not eligible, the forgetting at an account change, and the
// confirmation of an entry switch after a connect through its new entry.

#include <gtest/gtest.h>

#include <chrono>

#include "app/models/active_service.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "lib/time/iso8601.h"
#include "lib/time/virtual_clock.h"
#include "testing/backend/service_api/entry_city_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::backend::EntryCityRoutes;
using korvel::testing::backend::lockState;

// The read request of exit 501, which most tests count; it is the default route of reads().
constexpr const char* kOptionsRoute = "/services/501/entry-options";

ActiveServicePtr service(json::Json fields) { return ActiveService::fromJson(fields); }

// The watch is one object for the whole process, so what a test leaves in it would reach the next
// one. The fixture resets it on both sides and puts its time under the test's control.
class PairEntryWatchTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The base decides whether the test can run. If not, neither server nor watch is touched here,
    // and TearDown skips its reset by the same flag.
    if (!active) return;
    watch.reset();
    // Time moves only by clock.advance, so the tests can stand exactly on the 299 s and 300 s
    // sides of the fresh time.
    watch.setClock(&clock);
    auto& state = server->serviceApi().state();
    // The server's state is changed only under its lock, which services() takes as proof; it is
    // released when SetUp returns.
    auto lock = lockState(state);
    for (const char* id : {"501", "502", "601", "602"}) state.services(lock).push_back(json::Json{{"id", id}});
  }
  void TearDown() override {
    if (active) watch.reset();
    SignedInTlsTest::TearDown();
  }

  EntryCityRoutes& entries() { return server->serviceApi().module<EntryCityRoutes>(); }
  // Counting requests at the server shows whether the watch really asked, which its held options
  // alone would not.
  std::size_t reads(const char* route = kOptionsRoute) const { return server->requestCount("GET", route); }
  // A failed assertion here leaves only this helper; the calling test goes on with its next line.
  void await(const toolkit::async::Future<void>& f) { ASSERT_TRUE(pump(f)); }
  // The exit 501 with its automatic pair entry 601.
  static ActiveServiceList pairedExit() {
    // The entry names its exit by id; the exit itself is recognised as eligible from its own
    // record.
    return {service({{"id", "601"}, {"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", "501"}}),
            service({{"id", "501"}, {"location", "Oslo, NO"}})};
  }

  PairEntryWatch& watch = PairEntryWatch::instance();
  time::VirtualClock clock;
};

TEST_F(PairEntryWatchTlsTest, ACheckReadsOnlyEligibleExitsThatAPairEntryNames) {
  // Only 501 meets both conditions: 601 names it and it is in the list. 602 names 503, which the
  // list lacks, and 502 is named by nobody.
  const ActiveServiceList services = {
      service({{"id", "601"}, {"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", "501"}}),
      service({{"id", "502"}, {"location", "Riga, LV"}}),   // eligible, but no pair entry names it
      service({{"id", "602"}, {"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", "503"}}),
      service({{"id", "501"}, {"location", "Oslo, NO"}})};
  int told = 0;
  toolkit::async::ListenerHandle listening = watch.addScopedListener([&] { ++told; });
  await(watch.check(services));
  ASSERT_TRUE(watch.optionsFor(501).has_value());
  EXPECT_TRUE(watch.optionsFor(501)->enabled);
  EXPECT_EQ(reads(), 1u);
  EXPECT_EQ(reads("/services/502/entry-options"), 0u) << "no pair entry names it";
  EXPECT_EQ(reads("/services/503/entry-options"), 0u) << "not in the list";
  EXPECT_EQ(reads("/services/601/entry-options"), 0u) << "an entry is no exit";
  EXPECT_EQ(told, 2) << "the first check forgets (once), the read stores";
  // The reset in SetUp put the count back to 0, so forgetting makes it 1 and storing the options
  // of 501 makes it 2.
  EXPECT_EQ(watch.revision(), 2);
}

TEST_F(PairEntryWatchTlsTest, AnUnforcedReadWaitsTheFreshTimeAndOneReadRunsPerExit) {
  await(watch.check(pairedExit()));
  ASSERT_EQ(reads(), 1u);

  // The two unforced calls at 299 s send nothing and so do not restart the fresh time; one more
  // second makes exactly 300 s, which is no longer fresh.
  clock.advance(299s);
  await(watch.check(pairedExit()));
  await(watch.refresh(501));
  EXPECT_EQ(reads(), 1u) << "299 s after the last read";
  clock.advance(1s);
  await(watch.refresh(std::string_view("501")));
  EXPECT_EQ(reads(), 2u) << "300 s after it";

  // Two in a row, the second forced, make one request; the second does not wait for it.
  toolkit::async::Future<void> first = watch.refresh(501, true);
  // Nothing is pumped between the two calls, so the first read is still running. Force overrides
  // the fresh time but not the rule of one read per exit.
  toolkit::async::Future<void> second = watch.refresh(501, true);
  EXPECT_TRUE(second.isReady());
  await(first);
  EXPECT_EQ(reads(), 3u);
  // The read is over: the next forced one goes.
  await(watch.refresh(501, true));
  EXPECT_EQ(reads(), 4u);
}

TEST_F(PairEntryWatchTlsTest, AFailedReadKeepsTheOptionsAndCountsForTheFreshTime) {
  // A good read first, so that the failures below have options to leave in place.
  await(watch.refresh(501, true));
  ASSERT_TRUE(watch.optionsFor(501).has_value());
  const int revision = watch.revision();
  struct Case {
    const char* name;
    int status;
    const char* code;
    bool ineligible;
  };
  // The order matters: a mark stays until the account changes, so the one row that sets it comes
  // last.
  const Case cases[] = {
      {"a server error", 500, "server_error", false},
      {"a 422 with another code", 422, "entry_busy", false},
      {"not eligible", 409, "exit_not_eligible", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entries().refuseEntryOptions("501", c.status, c.code);
    await(watch.refresh(501, true));
    EXPECT_EQ(watch.isKnownIneligible(501), c.ineligible);
    EXPECT_TRUE(watch.optionsFor(501).has_value()) << "older options stay";
    EXPECT_EQ(watch.revision(), revision) << "nothing the watch reports changed";
    const std::size_t before = reads();
    // The forced read has just failed; this unforced one must find it recent enough and send
    // nothing.
    await(watch.refresh(501));
    EXPECT_EQ(reads(), before) << "the failed read counts for the fresh time";
    clock.advance(300s);
  }

  // A 422 without a code is the backend's word for an exit without a paired entry.
  server->setRoute("GET", "/services/502/entry-options", R"({"status":"error"})", 422);
  await(watch.refresh(502, true));
  EXPECT_TRUE(watch.isKnownIneligible(502));
  // No read of 502 ever succeeded, so there is nothing older to keep.
  EXPECT_FALSE(watch.optionsFor(502).has_value());
}

TEST_F(PairEntryWatchTlsTest, AnotherAccountForgetsAllButTheClosedNotices) {
  entries().setEntryOptions("501", json::Json{{"enabled", true}, {"current_entry", {{"state", "free_entry"}}}});
  await(watch.check(pairedExit()));
  watch.markIneligible(502);
  watch.dismiss("501", PairEntryNotice::freeEntry);
  // The state free_entry would show the freeEntry notice; it is absent only because it was just
  // closed.
  ASSERT_FALSE(watch.noticeFor("501"));
  const int revision = watch.revision();

  // An empty list leads to no reads, so a change of the revision could come only from forgetting.
  await(watch.check({}));
  EXPECT_EQ(watch.revision(), revision) << "the same account: nothing forgotten";
  EXPECT_TRUE(watch.optionsFor(501).has_value());

  // Raising the account revision alone clears nothing; the next check compares it with the one it
  // saw before and then forgets.
  MyAPI::accountRevision().raise();
  await(watch.check({}));
  EXPECT_EQ(watch.revision(), revision + 1) << "forgotten, once";
  EXPECT_FALSE(watch.optionsFor(501).has_value());
  EXPECT_FALSE(watch.isKnownIneligible(502));
  // The fetch time went too: the exit is read again at once.
  await(watch.check(pairedExit()));
  // The clock has not moved since the first read, so a kept fetch time would have held this one
  // back and left the count at 1.
  EXPECT_EQ(reads(), 2u);
  EXPECT_FALSE(watch.noticeFor("501")) << "the closed notice stays closed";
}

TEST_F(PairEntryWatchTlsTest, NoticesCloseByTheirOwnKey) {
  // A trial ending in ten days, then in two.
  const time::WallTime now = clock.wallNow();
  // The end of the trial is counted from the virtual clock, because the watch derives its notices
  // from that clock and not from the system's.
  const auto until = [&](std::chrono::hours ahead) {
    return time::formatIso8601(std::chrono::time_point_cast<std::chrono::microseconds>(now + ahead));
  };
  // 240 hours are ten days, above the three-day limit, so the plain trial notice shows.
  entries().setEntryOptions("501", json::Json{{"enabled", true},
                                              {"current_entry", {{"state", "trial"}, {"trial", {{"until", until(240h)}}}}}});
  await(watch.refresh(501, true));
  EXPECT_EQ(watch.noticeFor("501"), PairEntryNotice::trial);
  const int revision = watch.revision();
  watch.dismiss("501", PairEntryNotice::trial);
  watch.dismiss("501", PairEntryNotice::trial);
  // The second call finds the key already closed, so listeners are not told again about an
  // unchanged notice.
  EXPECT_EQ(watch.revision(), revision + 1) << "closing twice raises once";
  EXPECT_FALSE(watch.noticeFor("501"));
  EXPECT_FALSE(watch.noticeFor(std::nullopt));

  // 48 hours are two days, within the limit. The reminder has a key of its own, which the closed
  // trial notice does not cover.
  entries().setEntryOptions("501", json::Json{{"enabled", true},
                                              {"current_entry", {{"state", "trial"}, {"trial", {{"until", until(48h)}}}}}});
  await(watch.refresh(501, true));
  EXPECT_EQ(watch.noticeFor("501"), PairEntryNotice::trialRemind) << "a closed trial comes back as a reminder";

  entries().setEntryOptions("501", json::Json{{"enabled", true}, {"current_entry", {{"state", "grace"}}}});
  await(watch.refresh(501, true));
  const int before = watch.revision();
  watch.dismiss("501", PairEntryNotice::grace);
  EXPECT_EQ(watch.noticeFor("501"), PairEntryNotice::grace) << "grace cannot be closed";
  EXPECT_EQ(watch.revision(), before);
}

TEST_F(PairEntryWatchTlsTest, AConnectThroughTheNewEntryConfirmsTheSwitch) {
  // Two sides are prepared: the backend gets switch 7, which it will accept once, and the options
  // answer tells the watch that this switch is ready for entry 601.
  EntryCityRoutes::offerSwitch(server->serviceApi().state(), "501", 7);
  entries().setEntryOptions("501", json::Json{{"enabled", true}, {"switch", {{"switch_id", 7}, {"state", "ready"},
                                                                            {"to_entry_service_id", 601}}}});
  await(watch.refresh(501, true));
  const std::size_t readsBefore = reads();
  const std::string confirm = "/services/501/entry-switch/confirm";

  // Not an automatic pair entry, another entry than the target, an exit without options.
  await(watch.onConnected(*service({{"id", "501"}})));
  // 602 names the right exit, but the switch leads to 601. The next service, 603, names 502, for
  // which the watch holds no options and so no switch.
  await(watch.onConnected(*service({{"id", "602"}, {"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", "501"}})));
  await(watch.onConnected(*service({{"id", "603"}, {"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", "502"}})));
  EXPECT_EQ(server->requestCount("POST", confirm), 0u);

  // Through the target, seconds after the last read: confirmed, then read again.
  await(watch.onConnected(*service({{"id", "601"}, {"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", "501"}})));
  EXPECT_EQ(server->requestCount("POST", confirm), 1u);
  // No time has passed since the last read, so this second one can only be a forced read following
  // the confirmation.
  EXPECT_EQ(reads(), readsBefore + 1);

  // A failed confirmation is false and changes nothing; a switch that is done is left alone.
  toolkit::async::Future<bool> refused = watch.confirmSwitch(501);
  ASSERT_TRUE(pump(refused));
  EXPECT_FALSE(refused.value()) << "the backend knows no such switch any more";
  // Only a confirmed switch leads to another read; a refused one does not.
  EXPECT_EQ(reads(), readsBefore + 1);
  entries().setEntryOptions("501", json::Json{{"enabled", true}, {"switch", {{"switch_id", 7}, {"state", "done"}}}});
  await(watch.refresh(501, true));
  toolkit::async::Future<bool> done = watch.confirmSwitch(501);
  // The future is ready without pumping, because a switch in the state "done" no longer waits and
  // no request is made.
  ASSERT_TRUE(done.isReady());
  EXPECT_FALSE(done.value());
  // One accepted confirmation and one refused; the finished switch added none.
  EXPECT_EQ(server->requestCount("POST", confirm), 2u);
}

TEST_F(PairEntryWatchTlsTest, TheExitOfAServiceIsItsPairedExitOrItself) {
  EXPECT_FALSE(PairEntryWatch::exitIdFor(nullptr));
  // The paired exit is given as a number here and as text in the other tests; both forms give the
  // id "501".
  EXPECT_EQ(PairEntryWatch::exitIdFor(
                service({{"id", "601"}, {"is_ru_auto_pair_entry", true}, {"paired_exit_service_id", 501}}).get()),
            "501");
  // A pair entry that names no exit gives none; it does not fall back to its own id.
  EXPECT_FALSE(PairEntryWatch::exitIdFor(service({{"id", "601"}, {"is_ru_auto_pair_entry", true}}).get()));
  EXPECT_EQ(PairEntryWatch::exitIdFor(service({{"id", "501"}, {"location", "Oslo, NO"}}).get()), "501");
  EXPECT_FALSE(PairEntryWatch::exitIdFor(service({{"id", "free:1"}, {"is_free", true}}).get()));
}

}  // namespace
}  // namespace korvel::app
