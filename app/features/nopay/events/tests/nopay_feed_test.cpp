/*
 * Checks how the feed turns logged events and the server's replies into the state the pick view
 * shows: probe rows, route, chips and connection. Each test starts from one start reply with two
 * singles and two entries, then logs events and reads the feed's getters. What is logged also goes
 * on to a real outbox, and the fixture counts notifications and collects latency samples.
 */
#include "app/features/nopay/events/feed/nopay_feed.h"

#include <gtest/gtest.h>

#include "app/features/nopay/pick/candidates/candidate.h"
#include "app/features/nopay/pick/candidates/entry_candidate.h"
#include "app/features/nopay/offer/records/nopay_route_node.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

json::Json j(const char* text) { return json::parse(text).value(); }

// Country and city names are derived from the code, "DE" giving "DE name" and "DE city", so
// candidates can be told apart in a failed check.
std::shared_ptr<const Candidate> single(std::string label, std::string country) {
  auto c = std::make_shared<Candidate>();
  c->label = std::move(label);
  c->country = country;
  c->countryName = country + " name";
  c->cityName = country + " city";
  return c;
}

std::shared_ptr<const EntryCandidate> entry(std::string label, std::string country) {
  auto e = std::make_shared<EntryCandidate>();
  e->label = std::move(label);
  e->country = country;
  e->countryName = country + " name";
  return e;
}

class NopayFeedTest : public testing::AppLoopTest {
 protected:
  // The entry "de-1" shares its label with a single on purpose, to show that a label gets one row.
  // The listener is already registered when this body runs, so the count is set back to 0 after
  // onStart.
  NopayFeedTest() {
    NopayStart start;
    start.singles = {single("de-1", "DE"), single("nl-1", "NL")};
    start.entries = {entry("ru-1", "RU"), entry("de-1", "DE")};
    start.pairAvailable = true;
    feed.onStart(start);
    notified = 0;
  }
  // Flattens each row to "label:kind", in the feed's order, so order and kind are checked in one
  // comparison.
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& [label, row] : feed.probes()) out.push_back(label + ":" + row.kind);
    return out;
  }

  toolkit::async::Executor::Scope scope{executor};
  // Has no postEvents or deviceId: these tests read only its queue and never advance the time, so
  // no send comes due.
  std::shared_ptr<NopayEvents> outbox = NopayEvents::create({.clock = std::make_shared<NopayClock>(NopayClock::sourcesOf(clock)),
                                                             .preferences = [] { return Preferences::getInstance(); }});
  // Declared before feed, whose callback appends to it.
  std::vector<std::pair<std::string, std::int64_t>> latencies;
  NopayFeed feed{outbox, [this](const std::string& region, std::int64_t ms) { latencies.emplace_back(region, ms); }};
  int notified = 0;
  // Declared last because it needs feed and changes notified; it is also destroyed first, which
  // ends the listening while both still exist.
  toolkit::async::ListenerHandle listening = feed.addScopedListener([this] { ++notified; });
};

TEST_F(NopayFeedTest, ProbeResultsAnswerThePickOnceEveryRowHasAnswered) {
  EXPECT_EQ(labels(), (std::vector<std::string>{"de-1:single", "nl-1:single", "ru-1:entry"}))
      << "an entry whose label already has a row adds none";

  feed.log("nopay_probe_result", j(R"({"candidate": "zz-9", "ok": true, "ms": 5})"));
  EXPECT_EQ(notified, 1) << "an unknown candidate changes nothing but still notifies";
  feed.log("nopay_probe_result", j(R"({"candidate": "de-1", "ok": true, "ms": 84.7, "region": "eu-de"})"));
  // A passed probe with a time and a region, but for an entry, so it must not become a latency
  // sample.
  feed.log("nopay_probe_result", j(R"({"candidate": "ru-1", "ok": true, "ms": 300, "region": "ru"})"));
  EXPECT_FALSE(feed.answered());
  // The text "yes" is not the boolean true, so the row counts as answered but failed. It was the
  // last open row, which makes the feed answered.
  feed.log("nopay_probe_result", j(R"({"candidate": "nl-1", "ok": "yes"})"));
  EXPECT_TRUE(feed.answered()) << "the last unanswered row answered";
  // The largest of the known times, 84 and 300; the failed row has none.
  EXPECT_EQ(feed.slowestMs(), 300);
  // 84.7 is cut to 84, not rounded.
  EXPECT_EQ(feed.probes()[0].second.ms, 84);
  EXPECT_EQ(feed.probes()[1].second.ok, false) << "anything but true is a failed probe";
  EXPECT_EQ(latencies, (std::vector<std::pair<std::string, std::int64_t>>{{"eu-de", 84}}))
      << "only a passed single probe with a time and a region is a latency sample";
  EXPECT_EQ(outbox->queue().size(), 4u) << "every event reaches the outbox";

  feed.log("nopay_tap", j(R"({"target": "start"})"));
  // The four probe results gave one notification each, the unknown candidate's included; the tap
  // adds none but is still queued.
  EXPECT_EQ(notified, 4) << "an event the feed does not read notifies nobody";
  EXPECT_EQ(outbox->queue().size(), 5u);
}

TEST_F(NopayFeedTest, ConnectsAndChecksDrawTheRouteAndItsChips) {
  // Probed first, so that the pair attempt below can take the entry's 41 ms from its row.
  feed.log("nopay_probe_result", j(R"({"candidate": "ru-1", "ok": true, "ms": 41})"));
  feed.log("nopay_connect_attempt", j(R"({"mode": "pair", "entry": "ru-1", "candidate": "de-1"})"));
  EXPECT_TRUE(feed.pair());
  // "de-1" and "nl-1" have not answered, so it is the connect attempt that settles the pick.
  EXPECT_TRUE(feed.answered());
  EXPECT_EQ(feed.entry()->country, "RU");
  EXPECT_EQ(feed.entryMs(), 41);
  feed.log("nopay_connect_result", j(R"({"ok": true})"));
  EXPECT_TRUE(feed.connected());

  // An error of "unchecked" gives an unverified chip and any other failure here a failed one.
  // "social" holds text in place of a result and gets no chip.
  feed.log("nopay_checks_result", j(R"({"foreign": {"ok": true}, "video": {"ok": false, "err": "timeout"},
      "ru_direct": {"ok": false, "err": "unchecked"}, "social": "skipped", "run": "initial"})"));
  // Names only "messenger": the earlier results must stay, while "run" is overwritten with
  // "change".
  feed.log("nopay_checks_result", j(R"({"messenger": {"ok": false, "err": "unchecked"}, "run": "change"})"));
  const std::map<NopayCheckCategory, NopayChipState> expected = {
      {NopayCheckCategory::foreign, NopayChipState::ok},
      {NopayCheckCategory::video, NopayChipState::failed},
      {NopayCheckCategory::messenger, NopayChipState::unverified},
      {NopayCheckCategory::localDirect, NopayChipState::unverified},
  };
  EXPECT_EQ(feed.chips(), expected);
  EXPECT_EQ((*feed.lastChecks())["run"], "change");
  EXPECT_TRUE(feed.lastChecks()->contains("foreign")) << "results merge over the earlier ones";

  feed.log("nopay_connect_attempt", j(R"({"mode": "single", "candidate": "nl-1"})"));
  EXPECT_FALSE(feed.connected()) << "a new attempt starts unconnected";
  EXPECT_TRUE(feed.chips().empty());
  EXPECT_EQ(feed.exit()->country, "NL");

  // Clears probes, route and connection, but not the start reply.
  feed.reset();
  const NopayPickView v = feed.view("RU", "Russia");
  EXPECT_TRUE(v.probes.empty());
  EXPECT_FALSE(v.answered || v.pair || v.connected);
  EXPECT_FALSE(v.exit || v.entry || v.entryMs || v.slowestMs);
  EXPECT_EQ(v.homeCountryName, "Russia");
  EXPECT_TRUE(feed.start()) << "the start reply stays";
}

TEST_F(NopayFeedTest, APairConnectReplyTakesItsEndsAndTheEntrysProbeTime) {
  // The connect reply carries no probe time, so the 77 ms have to come from the row with the label
  // of the entry node, "ru-1".
  feed.log("nopay_probe_result", j(R"({"candidate": "ru-1", "ok": true, "ms": 77})"));
  NopayConnect reply;
  reply.mode = NopayMode::pair;
  auto exitNode = std::make_shared<NopayRouteNode>();
  exitNode->label = "de-1";
  exitNode->country = "DE";
  auto entryNode = std::make_shared<NopayRouteNode>();
  entryNode->label = "ru-1";
  entryNode->country = "RU";
  reply.route.exit = exitNode;
  reply.route.entry = entryNode;
  // No connect attempt was logged before this, so the mode and both ends can only come from the
  // reply.
  feed.onConnect(reply);
  EXPECT_EQ(feed.exit()->country, "DE");
  EXPECT_EQ(feed.entry()->country, "RU");
  EXPECT_EQ(feed.entryMs(), 77);
  EXPECT_TRUE(feed.pair());
  EXPECT_TRUE(feed.connect());
}

}  // namespace
}  // namespace korvel::app
