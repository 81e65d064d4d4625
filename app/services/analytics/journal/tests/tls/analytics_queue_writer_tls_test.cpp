// The journal writer and its delivery against the local backend over real TLS, on virtual
// time: deliveries coalesced by the poll policy's window or brought forward by the append
// count, at most 50 events per post, the cursor moved over acknowledged and dropped events
// only and never past the first unconfirmed one, a failing backend retried after the
// periodic flush, the account queue under its owner's token, drop summaries, and a new
// writer over the same folder that sends what was left and nothing twice.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/services/analytics/diagnostic_event_journal.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/journal/tests/journal_folder.h"
#include "app/services/analytics/telemetry_caps.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/polling/client_poll_policy.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "testing/backend/service_api/analytics_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using json::Json;
using korvel::testing::backend::AnalyticsRoutes;
using toolkit::async::Future;
using namespace std::chrono_literals;

// Joins a real TLS server with a virtual clock: windows and retries move only when a test advances
// the clock, while bytes on the wire need real time. The writer, the caps, the poll policy and the
// event source are reached through static calls, so SetUp puts them into a known state before each
// test.
class AnalyticsQueueWriterTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    scope.emplace(virt);
    ApiEndpoint::setContext(testing::backendEndpointContext(virt, *server, address));
    DiagnosticEventJournal::setSupportFolder([this] { return files.support; });
    ClientPollPolicy::applyServerValue(std::nullopt);
    TelemetryCaps::restoreDefaults();
    AnalyticsQueueWriter::resetForTesting();
    TrialOfferAnalytics::reset();
  }
  // The writer is reset while the server and the executor scope are still there, and before the
  // support folder is taken away. The scope goes last, after the base class has shut down its
  // part.
  void TearDown() override {
    if (active) {
      AnalyticsQueueWriter::resetForTesting();
      TrialOfferAnalytics::reset();
      TelemetryCaps::restoreDefaults();
      DiagnosticEventJournal::setSupportFolder({});
    }
    SignedInTlsTest::TearDown();
    scope.reset();
  }

  AnalyticsRoutes& routes() { return server->serviceApi().module<AnalyticsRoutes>(); }

  // Events of `name`, handed to the writer for `queue`; answers their ids.
  std::vector<std::string> enqueue(int count, const std::string& queue = AnalyticsQueueWriter::kAnonymousQueue,
                                   const std::string& name = "app_action") {
    std::vector<std::string> ids;
    // Each event is waited for before the next is made, so the order of the ids is the order of
    // the appends, which the order checks on receivedIds rely on.
    for (int i = 0; i < count; ++i) ids.push_back(append(TrialOfferAnalytics::_event(name, Json{{"i", i}}), queue));
    return ids;
  }
  // One event handed to the writer; answers its id.
  std::string append(const Json& event, const std::string& queue = AnalyticsQueueWriter::kAnonymousQueue) {
    Future<void> written = AnalyticsQueueWriter::enqueue(queue, event);
    // The wait also ends for an event that the caps refuse or whose write fails, so an id in the
    // answer does not prove that the event reached the file.
    EXPECT_TRUE(virt.pumpUntil([&] { return written.isReady(); }, 10s));
    return event["event_id"].get<std::string>();
  }
  // The ids the backend received, without the rejection reports the batch sender recorded.
  std::vector<std::string> receivedIds() {
    std::vector<std::string> ids;
    for (const Json& e : routes().received()) {
      if (e["name"] != "diagnostic_event_rejected") ids.push_back(e["event_id"].get<std::string>());
    }
    return ids;
  }
  // Runs the loop (real time, for the wire) until `done`, without moving virtual time.
  bool until(const std::function<bool()>& done) { return virt.pumpUntil(done, 20s); }
  // Lets a delivery that was started finish (its timers armed again), without starting one.
  void settleLoop() {
    // When this assertion fails it leaves only the helper; the calling test goes on.
    ASSERT_TRUE(until([&] { return !AnalyticsQueueWriter::deliveryRunning(); }));
    virt.runUntilIdle();
  }
  // Asks a second journal on the same folder, so the answer reflects what is on disk and not what
  // the writer holds in memory.
  std::uint64_t pending(const std::string& queue) {
    DiagnosticEventJournal journal(files.folder);
    Future<std::uint64_t> bytes = journal.pendingBytes(queue).future();
    EXPECT_TRUE(until([&] { return bytes.isReady(); }));
    return bytes.value();
  }
  std::vector<std::size_t> batchSizes() {
    std::vector<std::size_t> sizes;
    for (const auto& request : server->requests()) {
      if (request.route != "/events") continue;
      const std::optional<Json> body = json::readBounded(request.body, 1 << 22);
      if (body) sizes.push_back((*body)["events"].size());
    }
    return sizes;
  }

  testing::JournalFolder files;
  // The order of these members matters: virt refers to clock and scope depends on virt, so scope
  // is destroyed first and clock last of the three.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor virt{clock};
  std::optional<toolkit::async::Executor::Scope> scope;
};

TEST_F(AnalyticsQueueWriterTlsTest, AWindowCoalescesDeliveriesWithOneEarlyDeliveryAfterTheAppendCount) {
  enqueue(19);
  virt.pumpIo(50ms);
  EXPECT_TRUE(routes().received().empty()) << "nineteen appends wait for the window";
  enqueue(1);
  ASSERT_TRUE(until([&] { return routes().received().size() == 20; })) << "the twentieth brings delivery forward";
  settleLoop();
  EXPECT_FALSE(files.exists("anonymous.jsonl")) << "a delivered queue is compacted";

  enqueue(20);
  // Twenty more appends reach the count again, but this window has already had its early delivery.
  // The pump gives a wrong one time to reach the backend before the check.
  virt.pumpIo(100ms);
  EXPECT_EQ(routes().received().size(), 20u) << "one early delivery per window";
  virt.advance(59s);
  virt.pumpIo(50ms);
  EXPECT_EQ(routes().received().size(), 20u);
  virt.advance(1s);
  ASSERT_TRUE(until([&] { return routes().received().size() == 40; })) << "the window's timer delivers the rest";
  EXPECT_EQ(routes().counted()["app_action"], 40);
}

TEST_F(AnalyticsQueueWriterTlsTest, ABacklogGoesOutFiftyAPostOneAfterAnother) {
  ClientPollPolicy::applyServerValue(Json{{"events_batch_max", 50}});
  // The first post may leave while events are still being appended, so the sizes of the posts are
  // not fixed; the test checks only their upper limit and the order of the events.
  const std::vector<std::string> ids = enqueue(120);
  ASSERT_TRUE(until([&] { return !routes().received().empty(); }));
  settleLoop();
  // The round limit turns a drain that has stalled into a failed check below instead of an endless
  // loop.
  for (int round = 0; round < 10 && routes().received().size() < 120; ++round) {
    virt.advance(100ms);  // a backlog is drained again 100 ms after each drain
    settleLoop();
  }
  EXPECT_EQ(receivedIds(), ids) << "every event once, oldest first";
  for (std::size_t size : batchSizes()) EXPECT_LE(size, AnalyticsQueueWriter::kBatchSize);
  EXPECT_FALSE(files.exists("anonymous.jsonl"));
}

// The fifty events are five unsupported, five accepted, one left unnamed and 39 accepted. The
// first ten are dropped or acknowledged and let the cursor move on; it stops before the eleventh,
// so 40 go out again, the last 39 included, and the total received is 50 + 40 = 90.
TEST_F(AnalyticsQueueWriterTlsTest, TheCursorStopsAtTheFirstEventTheBackendDidNotName) {
  ClientPollPolicy::applyServerValue(Json{{"events_batch_max", 50}});
  routes().setUnsupported({"odd_event"});
  std::vector<std::string> ids = enqueue(5, AnalyticsQueueWriter::kAnonymousQueue, "odd_event");
  const std::vector<std::string> first = enqueue(5);
  ids.insert(ids.end(), first.begin(), first.end());
  // The backend leaves the eleventh event unnamed: set before the twentieth append starts a
  // delivery.
  const Json eleventh = TrialOfferAnalytics::_event("app_action", Json{{"i", 5}});
  routes().setUnanswered({eleventh["event_id"].get<std::string>()});
  ids.push_back(append(eleventh));
  const std::vector<std::string> more = enqueue(39);
  ids.insert(ids.end(), more.begin(), more.end());
  // The backend lists an event as received even when its answer does not name it, so all fifty
  // show up here although only ten are finished.
  ASSERT_TRUE(until([&] { return receivedIds().size() == 50; }));
  settleLoop();
  EXPECT_TRUE(files.exists("anonymous.jsonl"));
  const std::uint64_t left = pending("anonymous");
  EXPECT_GT(left, 0u);

  routes().setUnanswered({});
  virt.advance(59s);
  virt.pumpIo(50ms);
  EXPECT_EQ(receivedIds().size(), 50u) << "a refused batch waits 60 s";
  virt.advance(1s);
  ASSERT_TRUE(until([&] { return receivedIds().size() == 90; }));
  settleLoop();
  const std::vector<std::string> seen = receivedIds();
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 50, seen.end()), std::vector<std::string>(ids.begin() + 10, ids.end()))
      << "the dropped ones and the first ten were done; the rest is sent again";
  EXPECT_FALSE(files.exists("anonymous.jsonl"));
}

TEST_F(AnalyticsQueueWriterTlsTest, AFailingBackendIsRetriedAndANewWriterSendsWhatWasLeftOnce) {
  const std::vector<std::string> first = enqueue(20);
  ASSERT_TRUE(until([&] { return routes().received().size() == 20; }));
  settleLoop();

  routes().setFailing(503);
  std::vector<std::string> left = enqueue(20);
  virt.advance(60s);  // the window's delivery
  settleLoop();
  const std::uint64_t waiting = pending("anonymous");
  EXPECT_GT(waiting, 0u) << "nothing is acknowledged on a failure";
  const std::size_t tries = server->requests().size();
  virt.advance(60s);  // the periodic flush
  settleLoop();
  EXPECT_GT(server->requests().size(), tries) << "tried again after 60 s";
  EXPECT_EQ(pending("anonymous"), waiting);

  // The process ends here: a new writer over the same folder.
  AnalyticsQueueWriter::resetForTesting();
  TrialOfferAnalytics::reset();
  routes().setFailing(0);
  const std::vector<std::string> later = enqueue(3);
  left.insert(left.end(), later.begin(), later.end());
  Future<void> flushed = AnalyticsQueueWriter::flushNow(3s);
  ASSERT_TRUE(until([&] { return flushed.isReady(); }));
  std::vector<std::string> all = first;
  all.insert(all.end(), left.begin(), left.end());
  // 20 delivered, 20 kept and 3 new make 43 ids. The posts answered with 503 add none, and an
  // event sent twice would show as an extra id.
  EXPECT_EQ(receivedIds(), all) << "what was left, once, in order";
  EXPECT_FALSE(files.exists("anonymous.jsonl"));
}

TEST_F(AnalyticsQueueWriterTlsTest, OnlyTheCurrentAccountsQueueGoesOutUnderItsToken) {
  enqueue(2, AnalyticsQueueWriter::accountQueue(kOwner), "connected");
  enqueue(2, AnalyticsQueueWriter::accountQueue("999"), "connected");
  // The flush takes the queue of the signed-in account, kOwner. The events for 999 stay in their
  // file, since sending them now would put them under the wrong account's token.
  Future<void> flushed = AnalyticsQueueWriter::flushNow();
  ASSERT_TRUE(until([&] { return flushed.isReady(); }));
  EXPECT_EQ(routes().countedSigned(), 2);
  EXPECT_EQ(routes().received().size(), 2u) << "another account's queue waits for that account";
  EXPECT_FALSE(files.exists("account_" + kOwner + ".jsonl"));
  EXPECT_TRUE(files.exists("account_999.jsonl"));
}

TEST_F(AnalyticsQueueWriterTlsTest, CapsDropEventsAndTheFinalDeliveryReportsTheSummaries) {
  // Virtual time stands still while these are appended, so all 51 fall into one second and the
  // last is refused.
  enqueue(51, AnalyticsQueueWriter::kAnonymousQueue, "api_request_started");
  Json aggregated = TrialOfferAnalytics::_event("api_request_started", Json{{"aggregated", true}});
  Future<void> written = AnalyticsQueueWriter::enqueue(AnalyticsQueueWriter::kAnonymousQueue, aggregated);
  ASSERT_TRUE(until([&] { return written.isReady(); }));
  Future<void> flushed = AnalyticsQueueWriter::flushNow();
  ASSERT_TRUE(until([&] { return flushed.isReady(); }));
  // The count equals the 51 enqueued at the start, but not the same events: the last of those was
  // refused and the aggregated one takes its place.
  EXPECT_EQ(routes().counted()["api_request_started"], 51) << "fifty in the second, and the aggregated one";
  std::vector<Json> summaries;
  for (const Json& e : routes().received()) {
    if (e["name"] == "diagnostic_storage_failed") summaries.push_back(e["props"]);
  }
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0]["reason"], "rate_capped");
  EXPECT_EQ(summaries[0]["occurrence_count"], 1);
  EXPECT_GT(summaries[0]["discarded_bytes"].get<std::int64_t>(), 0);
  EXPECT_EQ(summaries[0]["ok"], false);
}

TEST_F(AnalyticsQueueWriterTlsTest, WritesThatFailAreKeptAndReportedOnceWritingWorksAgain) {
  // This event goes away with the folder below, so it is missing from the names expected at the
  // end.
  enqueue(1);  // opens the journal
  settleLoop();
  std::filesystem::remove_all(files.folder);
  // Nothing can be created below a regular file, whatever rights the test runs with, so the
  // failure does not depend on permissions.
  std::ofstream(files.folder).put('x');  // a file where the folder was: every write fails
  ASSERT_TRUE(std::filesystem::is_regular_file(files.folder));
  const std::vector<std::string> kept = enqueue(2);
  std::filesystem::remove(files.folder);
  // The first append after the repair also writes what was held back: the two kept events, then
  // the report on them, then this one.
  const std::vector<std::string> after = enqueue(1);

  DiagnosticEventJournal journal(files.folder);
  Future<std::vector<JournalEvent>> lines = journal.peek("anonymous").future();
  ASSERT_TRUE(until([&] { return lines.isReady(); }));
  std::vector<std::string> names;
  for (const JournalEvent& e : lines.value()) names.push_back((*json::readBounded(e.line, 1 << 20))["name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"app_action", "app_action", "diagnostic_storage_failed", "app_action"}));
  const Json report = *json::readBounded(lines.value()[2].line, 1 << 20);
  EXPECT_EQ(report["props"]["reason"], "journal_write_failed");
  EXPECT_EQ(report["props"]["occurrence_count"], 2);
}

}  // namespace
}  // namespace korvel::app
