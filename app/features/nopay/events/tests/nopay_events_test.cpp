/*
 * Checks the cleaning of event props, the outbox's queueing, sending, retrying and storing, and
 * the flush on leaving the foreground. Time is virtual: a test logs events, advances the executor
 * and looks at what post() recorded. post() plays the server and takes its answers from the
 * replies script, acknowledging everything once the script is empty. Outboxes made in one test
 * share the preferences, so a second one sees what the first stored, as after a restart.
 */
#include "app/features/nopay/events/outbox/nopay_events.h"

#include <gtest/gtest.h>

#include <deque>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/events/outbox/nopay_event_props.h"
#include "app/features/nopay/events/outbox/nopay_events_background_flush.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;
using Strings = std::vector<std::string>;

json::Json j(const char* text) { return json::parse(text).value(); }

TEST(NopayEventPropsTest, CleansEveryValueToABoundedSize) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct Case {
    const char* name;
    json::Json in;
    json::Json out;
  };
  // Text limits count UTF-16 units. With the ordinary limit of 120, 119 letters plus an emoji make
  // 121, so the whole emoji goes and 119 letters remain; 118 letters plus the emoji make exactly
  // 120 and stay. In the nesting cases the container at the third level stays but is emptied of
  // the containers inside it, while plain values beside it, such as "t" or 2, are kept.
  const std::vector<Case> cases = {
      {"121 characters under an ordinary key", {{"reason", std::string(121, 'r')}}, {{"reason", std::string(120, 'r')}}},
      {"stack keeps 4000", {{"stack", std::string(4001, 's')}}, {{"stack", std::string(4000, 's')}}},
      {"error_detail keeps 2000", {{"error_detail", std::string(2001, 'e')}}, {{"error_detail", std::string(2000, 'e')}}},
      {"journal keeps 3000", {{"journal", std::string(3001, 'j')}}, {{"journal", std::string(3000, 'j')}}},
      {"a pair at the limit is not split", {{"reason", std::string(119, 'a') + emoji}}, {{"reason", std::string(119, 'a')}}},
      {"a pair within the limit stays", {{"reason", std::string(118, 'a') + emoji}}, {{"reason", std::string(118, 'a') + emoji}}},
      {"null and infinity disappear",
       {{"n", nullptr}, {"inf", std::numeric_limits<double>::infinity()}, {"ok", 1.5}},
       {{"ok", 1.5}}},
      {"a list keeps its first 8", {{"l", j("[1,2,3,4,5,6,7,8,9,10]")}}, {{"l", j("[1,2,3,4,5,6,7,8]")}}},
      {"list elements take the holder's limit",
       {{"stack", json::Json::array({std::string(200, 'x')})}, {"k", json::Json::array({std::string(200, 'x')})}},
       {{"stack", json::Json::array({std::string(200, 'x')})}, {"k", json::Json::array({std::string(120, 'x')})}}},
      {"maps three levels down are dropped", j(R"({"a": {"b": {"c": {"d": {"e": 1}}, "t": true}}})"),
       j(R"({"a": {"b": {"c": {}, "t": true}}})")},
      {"lists three levels down are dropped", j(R"({"a": [[[[1]], 2]]})"), j(R"({"a": [[[], 2]]})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nopayCleanProps(c.in), c.out);
  }
}

// The outbox on virtual time, with a scripted events call and preferences in memory.
class NopayEventsTest : public testing::AppLoopTest {
 protected:
  // One scripted answer. ackNone is a successful answer that names none of the batch, unlike fail,
  // which is a failed call; retryAfter is used by rateLimited only.
  struct Reply {
    enum Kind { ackAll, ackNone, dropAll, fail, rateLimited } kind = ackAll;
    std::optional<std::int64_t> retryAfter;
  };

  // Makes an outbox that has not read its stored record yet. The callbacks capture the fixture, so
  // the outbox may call them only while the fixture lives.
  std::shared_ptr<NopayEvents> make() {
    return NopayEvents::create({.clock = nopayClock,
                                .postEvents = [this](std::string deviceId, json::Json events) { return post(std::move(deviceId), std::move(events)); },
                                .deviceId = [this] {
                                  // Lets a test fail a send before post() is reached.
                                  if (deviceIdFails) return toolkit::async::makeFailedFuture<std::string>(std::make_exception_ptr(std::runtime_error("no id")));
                                  return toolkit::async::makeReadyFuture(std::string("device-1"));
                                },
                                .preferences = [] { return Preferences::getInstance(); }});
  }

  // Records the batch and its time before choosing the answer, so failed sends count in sent and
  // sentAt as well.
  Future<NopayEventsResult> post(std::string deviceId, json::Json events) {
    sent.push_back(events);
    sentAt.push_back(clock.now());
    EXPECT_EQ(deviceId, "device-1");
    Reply r = replies.empty() ? Reply{} : replies.front();
    if (!replies.empty()) replies.pop_front();
    NopayEventsResult result;
    switch (r.kind) {
      case Reply::fail:
        return toolkit::async::makeFailedFuture<NopayEventsResult>(std::make_exception_ptr(std::runtime_error("offline")));
      case Reply::rateLimited:
        return toolkit::async::makeFailedFuture<NopayEventsResult>(std::make_exception_ptr(
            NopayError(NopayErrorCode::rateLimited, {.httpStatus = 429, .retryAfterSeconds = r.retryAfter})));
      case Reply::ackNone:
        // A foreign id makes the set non-empty, so the outbox has to compare ids and cannot just
        // look for an empty answer.
        result.acknowledged.insert("not-one-of-them");
        break;
      case Reply::ackAll:
      case Reply::dropAll:
        // Each event is answered by its "event_id", which therefore has to be text in everything
        // that is sent.
        for (const json::Json& e : events) {
          (r.kind == Reply::ackAll ? result.acknowledged : result.dropped).insert(e["event_id"].get<std::string>());
        }
        break;
    }
    return toolkit::async::makeReadyFuture(std::move(result));
  }

  // An outbox whose stored record has been read, so events logged from here on go behind the
  // restored ones.
  std::shared_ptr<NopayEvents> loaded() {
    auto events = make();
    await(events->load());
    return events;
  }
  // Counts deliveries, not distinct events: an event sent again after a failure counts twice.
  std::size_t sentEvents() const {
    std::size_t n = 0;
    for (const json::Json& batch : sent) n += batch.size();
    return n;
  }
  // Props of the last event in the last batch; needs at least one send before it.
  json::Json lastSentProps() const { return sent.back().back()["props"]; }
  // Parses the stored text directly, not through NopayOutboxRecord::read, so a test sees the
  // members as they were written. None when nothing has been stored.
  std::optional<json::Json> stored() {
    auto prefs = await(Preferences::getInstance());
    std::optional<std::string> text = prefs->getString(NopayEvents::kPreferenceKey);
    if (!text) return std::nullopt;
    return json::parse(*text).value();
  }

  // Declared ahead of the other members, so it is built before them and destroyed after them.
  toolkit::async::Executor::Scope scope{executor};
  // Built over the fixture's clock, so it follows the virtual time, yet observe() can shift it
  // without moving the executor.
  std::shared_ptr<NopayClock> nopayClock = std::make_shared<NopayClock>(NopayClock::sourcesOf(clock));
  std::deque<Reply> replies;
  std::vector<json::Json> sent;
  // post() adds one entry here for each one in sent, so equal indexes belong together until one of
  // the two is cleared.
  std::vector<time::MonoTime> sentAt;
  bool deviceIdFails = false;
};

TEST_F(NopayEventsTest, StampsEventsWithTheDrivesCorrelation) {
  auto events = loaded();
  events->log("nopay_tap", {{"target", "start"}});
  EXPECT_EQ(events->queue().back().event["props"], j(R"({"target": "start"})")) << "no attempt: no attempt_id, no seq";

  events->setGroup("arm-2", NopayFlow::b);
  events->beginAttempt("att-1");
  events->setTrial(std::nullopt, std::nullopt, 77);
  // Passes its own "flow" and "seq" to show which side wins: "X" stays in place of the group's
  // "B", while 99 is replaced by the outbox's 1.
  events->log("nopay_pick_started", {{"flow", "X"}, {"seq", 99}, {"n", 4}});
  events->log("nopay_offer_exposed", {{"where", "home"}});
  events->log("nopay_connect_attempt");
  // A reference to the live queue; the checks on q.back() further down rely on seeing events
  // logged later.
  const auto& q = events->queue();
  EXPECT_EQ(q[1].event["props"], j(R"({"trial_id": 77, "flow": "X", "arm": "arm-2", "seq": 1, "n": 4, "attempt_id": "att-1"})"))
      << "a caller's flow wins, the outbox's seq wins";
  // The offer event carries flow and arm but no attempt_id, trial_id or seq, even though an
  // attempt is running.
  EXPECT_EQ(q[2].event["props"], j(R"({"flow": "B", "arm": "arm-2", "where": "home"})"));
  EXPECT_EQ(q[3].event["props"]["seq"], 2) << "the offer event does not advance the sequence";
  EXPECT_EQ(q[3].event["name"], "nopay_connect_attempt");
  EXPECT_EQ(q[3].event["ts"], time::toUnixMillis(nopayClock->now()));
  EXPECT_NE(q[2].event["event_id"], q[3].event["event_id"]);

  // Beginning the running attempt again must not restart its sequence: the last number was 2, so
  // the next is 3.
  events->beginAttempt("att-1");
  events->log("e");
  EXPECT_EQ(q.back().event["props"]["seq"], 3) << "the same attempt again changes nothing";
  events->endAttempt();
  events->log("e");
  EXPECT_EQ(q.back().event["props"], j(R"({"flow": "B", "arm": "arm-2"})")) << "flow and arm outlive the attempt";

  events->beginAttempt("att-2");
  // 36 h are 129600 s, so this is one second past the limit.
  executor.advance(129601s);
  replies.assign(1000, {Reply::fail});
  events->log("e");
  EXPECT_FALSE(q.back().event["props"].contains("attempt_id")) << "an attempt older than 36 h is over";
}

TEST_F(NopayEventsTest, Event501PushesOutTheOldest) {
  auto events = loaded();
  // Logs i from 0 to 500 without advancing the time, so no send takes anything out. The queue
  // holds 500, event 0 is pushed out and event 1 becomes the front.
  for (int i = 0; i < 501; ++i) events->log("e", {{"i", i}});
  ASSERT_EQ(events->queue().size(), 500u);
  EXPECT_EQ(events->queue().front().event["props"]["i"], 1);
}

TEST_F(NopayEventsTest, SendsInBatchesAfterTheModesDelayFromTheFirstUnscheduledEvent) {
  auto events = loaded();
  events->log("a");
  executor.advance(3s);
  // Logged at 3 s, these must not move the send that "a" set for 5 s. Nothing has gone out at
  // 4.999 s; at 5 s the 120 events leave as batches of 50, 50 and 20.
  for (int i = 0; i < 119; ++i) events->log("b");
  executor.advance(1999ms);
  EXPECT_TRUE(sent.empty());
  executor.advance(1ms);
  ASSERT_EQ(sent.size(), 3u) << "5 s after the first event, all of it";
  EXPECT_EQ(sent[0].size(), 50u);
  EXPECT_EQ(sent[2].size(), 20u);
  EXPECT_TRUE(events->queue().empty());

  // The mode is changed before the event is logged, so the delay of "c" is the active one: nothing
  // after 29 s, a send at 30 s.
  events->mode = NopayEventMode::active;
  events->log("c");
  executor.advance(29s);
  EXPECT_EQ(sent.size(), 3u);
  executor.advance(1s);
  EXPECT_EQ(sent.size(), 4u) << "30 s while the trial runs";

  events->mode = NopayEventMode::picking;
  events->log("d");
  executor.advance(5s);
  EXPECT_EQ(sent.size(), 5u);
}

TEST_F(NopayEventsTest, FailedSendsBackOffAndTheFirstSuccessResetsTheCount) {
  auto events = loaded();
  // The sends fall at 5, 10, 20 and 40 s: the first after the normal delay, the others after retry
  // waits of 5, 10 and 20 s. The first three answers count as failures, the fourth empties the
  // queue.
  replies = {{Reply::fail}, {Reply::fail}, {Reply::ackNone}, {Reply::ackAll}};
  events->log("a");
  executor.advance(5s);
  ASSERT_EQ(sent.size(), 1u);
  executor.advance(5s);
  ASSERT_EQ(sent.size(), 2u);
  executor.advance(10s);
  ASSERT_EQ(sent.size(), 3u) << "an answer that acknowledges none of the batch is a failure";
  EXPECT_EQ(events->failures(), 3);
  executor.advance(19999ms);
  EXPECT_EQ(sent.size(), 3u) << "after three failures the next try waits 20 s";
  executor.advance(1ms);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(events->failures(), 0);
  EXPECT_TRUE(events->queue().empty());
  EXPECT_EQ(lastSentProps()["delivered_late"], true) << "tried before";
  // Logged at 0 s and delivered at 40 s. That is below the age at which an event counts as late,
  // so here the earlier tries alone set the mark.
  EXPECT_EQ(lastSentProps()["delay_s"], 40);

  // Eight failures and then, with the script empty, a success make nine sends, at indexes 4 to 12
  // of sentAt. The gaps start at index 5 because index 4 is the first send of "b". The wait
  // doubles from 5 s and stops at 120 s, where doubling 80 would give 160. All of it takes 520 s,
  // within the 600 s advanced.
  replies.assign(8, {Reply::fail});
  events->log("b");
  std::vector<time::Duration> gaps;
  executor.advance(600s);
  for (std::size_t i = 5; i < sentAt.size(); ++i) gaps.push_back(sentAt[i] - sentAt[i - 1]);
  EXPECT_EQ(gaps, (std::vector<time::Duration>{5s, 10s, 20s, 40s, 80s, 120s, 120s, 120s}));
}

TEST_F(NopayEventsTest, LateDeliveryIsMarkedFromSixtySecondsOfAge) {
  struct Case {
    const char* name;
    time::Duration age;
    bool late;
    std::int64_t delay;
  };
  // The age is rounded to whole seconds: 59.4 s gives 59 and is on time, 59.6 s gives 60 and is
  // late. The loop shifts nopayClock and leaves the executor alone, because advancing the executor
  // by the age would let the scheduled send go out after 5 s.
  const std::vector<Case> cases = {
      {"59.4 s", 59400ms, false, 0},
      {"59.6 s", 59600ms, true, 60},
      {"a day", 24h, true, 86400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's event was acknowledged, so each case starts with an empty queue although
    // the preferences are shared.
    auto events = loaded();
    events->log("a");
    // The server's clock is ahead by the age when the send goes out.
    nopayClock->observe(0s, nopayClock->now() + c.age);
    await(events->flushNow());
    EXPECT_EQ(lastSentProps().contains("delivered_late"), c.late);
    if (c.late) {
      EXPECT_EQ(lastSentProps()["delay_s"], c.delay);
    }
  }
}

TEST_F(NopayEventsTest, ARateLimitHoldsEverySendUntilItsTimeOrFlushNow) {
  auto events = loaded();
  replies = {{Reply::rateLimited, 90}, {Reply::ackAll}, {Reply::rateLimited, std::nullopt}, {Reply::ackAll}};
  events->log("a");
  executor.advance(5s);
  ASSERT_EQ(sent.size(), 1u);
  // The limit came at 5 s and lasts 90 s, so it ends at 95 s. This stops at 89 s, where a plain
  // flush() must still send nothing; the 6 s further down reach 95 s, and "a" and "b" go out
  // together in one batch.
  executor.advance(84s);
  events->log("b");
  await(events->flush());
  EXPECT_EQ(sent.size(), 1u) << "held for the 90 s the server asked for";
  executor.advance(6s);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_TRUE(events->queue().empty());

  events->log("c");
  executor.advance(5s);
  ASSERT_EQ(sent.size(), 3u) << "rate-limited without a hint: held for the retry delay";
  // No time has passed since the limited answer, so the retry delay is still running and flush()
  // sends nothing, whereas flushNow() does send.
  await(events->flush());
  EXPECT_EQ(sent.size(), 3u);
  await(events->flushNow());
  EXPECT_EQ(sent.size(), 4u) << "flushNow lifts the hold";
}

TEST_F(NopayEventsTest, DroppedEventsLeaveAndAFailedDeviceIdSendsNothing) {
  auto events = loaded();
  // A dropped event leaves the queue just as an acknowledged one does; it is not tried again.
  replies = {{Reply::dropAll}};
  events->log("a");
  await(events->flushNow());
  EXPECT_TRUE(events->queue().empty());

  deviceIdFails = true;
  events->log("b");
  await(events->flushNow());
  // Still the one send from above: without a device id post() is not called. The attempt counts as
  // a failure of the outbox, but the event's own tries stay at 0 because it never went out.
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(events->failures(), 1);
  EXPECT_EQ(events->queue().front().tries, 0);
}

TEST_F(NopayEventsTest, ARestartKeepsTheQueueAndTheAttempt) {
  {
    auto events = loaded();
    // Failing answers keep the events queued, so there is something left to store.
    replies.assign(10, {Reply::fail});
    events->setGroup("arm-1", NopayFlow::c);
    events->beginAttempt("att-9");
    events->setTrial(std::nullopt, std::nullopt, 5);
    events->log("a");
    events->log("b");
    // Sends "a" and "b" once, which gives them a try each; "c" is logged afterwards and has none.
    executor.advance(5s);
    events->log("c");
    // The record has to be stored before the block ends, since the second outbox reads it back.
    await(events->pendingWrites());
  }
  const json::Json record = stored().value();
  Strings keys;
  for (const auto& [k, v] : record.items()) keys.push_back(k);
  // Compares the order as well as the names, so it follows the order in which toJson adds its
  // members.
  EXPECT_EQ(keys, (Strings{"v", "attempt", "at", "trial", "flow", "arm", "seq", "items"}));

  // Forgets the first outbox's sends, so that sentEvents() below counts only the second one's; the
  // empty script acknowledges everything.
  sent.clear();
  replies.clear();
  auto events = make();
  events->log("d");  // logged before the stored outbox was read: it goes behind the stored ones
  await(events->load());
  Strings names;
  for (const NopayOutboxItem& item : events->queue()) names.push_back(item.event["name"].get<std::string>());
  EXPECT_EQ(names, (Strings{"a", "b", "c", "d"}));
  EXPECT_EQ(events->queue()[0].tries, 1);
  EXPECT_EQ(events->attemptId(), "att-9");
  EXPECT_EQ(events->trialId(), 5);
  EXPECT_EQ(events->flow(), NopayFlow::c);
  events->log("e");
  // "a", "b" and "c" took 1 to 3 before the restart. "d" was logged before the attempt was
  // restored and took no number, so "e" gets 4.
  EXPECT_EQ(events->queue().back().event["props"]["seq"], 4) << "the sequence goes on";
  await(events->flushNow());
  EXPECT_EQ(sentEvents(), 5u);
}

TEST_F(NopayEventsTest, OldStoredEventsAndAttemptsAreNotBroughtBack) {
  const std::int64_t now = time::toUnixMillis(nopayClock->now());
  auto item = [](const char* id, std::int64_t ts) {
    return json::Json{{"event", {{"event_id", id}, {"name", "n"}, {"ts", ts}, {"props", json::Json::object()}}}, {"tries", 2.7}};
  };
  // Events are kept for 7 days, 604800 s: "keep" is exactly that old and stays, "old" is one
  // second older and goes. The third item has a number as its event_id and the fourth is no
  // object, so neither is taken. The attempt is 37 h old, past the limit of 36 h.
  json::Json record = {{"v", 2}, {"attempt", "att-old"}, {"at", now - 37LL * 3600 * 1000}, {"trial", 3}, {"flow", "A"},
                       {"arm", nullptr}, {"seq", 9},
                       {"items", json::Json::array({item("old", now - 604801000LL), item("keep", now - 604800000LL),
                                                    json::Json{{"event", {{"event_id", 5}, {"name", "n"}, {"ts", now}}}},
                                                    "junk"})}};
  auto prefs = await(Preferences::getInstance());
  await(prefs->setString(std::string(NopayEvents::kPreferenceKey), record.dump()));
  auto events = loaded();
  ASSERT_EQ(events->queue().size(), 1u);
  EXPECT_EQ(events->queue()[0].eventId(), "keep");
  // The stored 2.7 is cut to 2.
  EXPECT_EQ(events->queue()[0].tries, 2);
  EXPECT_FALSE(events->attemptId()) << "an attempt stored 37 h ago is over";
  EXPECT_FALSE(events->trialId());
  // Nothing has been logged here; loading a kept event is enough to schedule a send.
  EXPECT_TRUE(events->sendScheduled());

  // Not valid JSON, so the outbox starts empty and loading still succeeds.
  await(prefs->setString(std::string(NopayEvents::kPreferenceKey), "{\"items\": [}"));
  auto fresh = loaded();
  EXPECT_TRUE(fresh->queue().empty()) << "a broken stored outbox is ignored";
}

TEST_F(NopayEventsTest, LeavingTheForegroundWaitsForWritesThenFlushes) {
  auto events = loaded();
  // Not attached to a binding; the test calls the lifecycle method itself.
  NopayEventsBackgroundFlush background({.flushNow = [events] { return events->flushNow(); },
                                         .pendingWrites = [events] { return events->pendingWrites(); }});
  events->log("a");
  background.didChangeAppLifecycleState(toolkit::ui::AppLifecycleState::resumed);
  executor.runUntilIdle();
  EXPECT_TRUE(sent.empty());
  background.didChangeAppLifecycleState(toolkit::ui::AppLifecycleState::hidden);
  // Runs what is ready without advancing the time, so a send waiting for its 5 s delay would not
  // show up here.
  executor.runUntilIdle();
  EXPECT_EQ(sent.size(), 1u) << "sent at once, not after the send delay";

  // A flush that never ends only holds the run for 20 s.
  toolkit::async::Completer<void> never;
  // An empty pendingWrites is skipped, so only the flush is waited for. The bound is left at its
  // default of 20 s.
  NopayEventsBackgroundFlush stuck({.flushNow = [never] { return never.future(); }, .pendingWrites = nullptr});
  Future<void> run = stuck.leaving();
  EXPECT_EQ(stuck.leaving(), run) << "one run at a time";
  executor.advance(19999ms);
  EXPECT_FALSE(run.isReady());
  executor.advance(1ms);
  EXPECT_TRUE(run.isReady());
  // The timeout's error is caught inside the run, so whoever waits on it sees a normal end.
  EXPECT_FALSE(run.hasError());
}

}  // namespace
}  // namespace korvel::app
