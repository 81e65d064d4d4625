// The 3 s poll of a ready start against the fake runner: the first pass only takes the
// watermark, a later event becomes one paced notice in the notification centre, a tampered
// snapshot shows nothing; a tap on the notice opens the explanation page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/notifications/blocked/tests/blocked_os_world.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/tests/fake_account.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::blockedEvent;
using testing::BlockedOsTest;

// Adds a recording browser to the shared world, and helpers that build on each other: a ready
// start, a start whose first poll is done, and a start with one notice shown.
class BlockedOsPollTest : public BlockedOsTest {
 protected:
  BlockedOsPollTest() { KorvelOutboundLinks::setContext({.launcher = &browser}); }
  // The link context outlives a single test and holds a pointer to browser. This body runs before
  // the members are destroyed, so the pointer is gone before its target is.
  ~BlockedOsPollTest() override { KorvelOutboundLinks::setContext({}); }

  // A ready start on a history of `events`.
  BlockedOsStartPtr startOn(const json::Json& events) {
    return readyStart([&events](const BlockedOsStart& s) { return snapshotFor(s, events); });
  }
  // The history becomes `events`; the next pass, 3 s on, reads it.
  void nextPass(const BlockedOsStart& start, const json::Json& events) {
    // The answer has to be in place before the clock moves, because the poll runs inside advance
    // and would otherwise read the previous history.
    answerSnapshots(snapshotFor(start, events));
    executor.advance(3s);
  }
  // A start whose first pass took one old event as its watermark; the history it ran on.
  BlockedOsStartPtr startPastTheFirstPass(json::Json& events) {
    // Fills the caller's variable as well, so the caller can append to the same history. A later
    // snapshot still has to contain the old event.
    events = json::Json::array({blockedEvent(1, "old.example", "old")});
    BlockedOsStartPtr start = startOn(events);
    // A start that couldn't be made comes back null, and the caller's ASSERT reports it.
    if (start) executor.advance(3s);
    return start;
  }
  // A start whose second pass turned one new event into a notice.
  BlockedOsStartPtr startWithOneNotice() {
    json::Json events;
    BlockedOsStartPtr start = startPastTheFirstPass(events);
    if (!start) return start;
    // Number 2 is above the watermark of 1 left by the first pass, so the notice gets id 43002,
    // the id the tap tests use.
    events.push_back(blockedEvent(2, "ads.example", "example"));
    nextPass(*start, events);
    return start;
  }

  testing::RecordingLauncher browser{executor};
};

TEST_F(BlockedOsPollTest, ANewEventAfterTheFirstPassBecomesOnePacedNotice) {
  json::Json events = json::Json::array();
  for (int seq = 1; seq <= 5; ++seq) events.push_back(blockedEvent(seq, "old" + std::to_string(seq) + ".example", "old"));
  const BlockedOsStartPtr start = startOn(events);
  ASSERT_TRUE(start);
  ASSERT_TRUE(start->enabled);

  executor.advance(3s);
  EXPECT_TRUE(centre->shown().empty()) << "what was there when the start began is no news";
  // The first pass moves the gate to the highest number present without showing anything. If it
  // stayed at -1, the next pass would announce the five old events as new.
  EXPECT_EQ(start->gate.lastSeq(), 5);

  // Two events arrive in one pass. The first becomes the notice, and the second falls to the
  // pacing and is not kept for later.
  events.push_back(blockedEvent(6, "ads.example", "example"));
  events.push_back(blockedEvent(7, "more.example", "more"));
  nextPass(*start, events);
  ASSERT_EQ(centre->shown().size(), 1u);
  const plugins::ShownNotification& shown = centre->shown()[0];
  // The id is 43000 plus the sequence number modulo 64, here 43000 + 6.
  EXPECT_EQ(shown.id, 43006);
  EXPECT_EQ(shown.title, "Site blocked");
  EXPECT_EQ(shown.body, "ads.example\nBlocked by rule: example");
  // Reads the payload with a 4096-byte limit; a longer or malformed one would give no value and
  // stop the test here.
  const std::optional<json::Json> payload = json::readBounded(shown.payload, 4096);
  ASSERT_TRUE(payload);
  EXPECT_EQ((*payload)["owner_epoch"], start->owner->ownerEpoch());

  // Comes 3 s after the notice, well inside the 30 s pause. 70 modulo 64 is 6 too, but the count
  // below shows that the earlier notice wasn't sent a second time.
  events.push_back(blockedEvent(70, "later.example", "later"));
  nextPass(*start, events);
  EXPECT_EQ(centre->shown().size(), 1u) << "one notice per 30 s; seq 7 is never offered";
  // Ten more polls run over the same history. The pause is over by then, yet 70 was already passed
  // by the gate and so isn't offered again.
  executor.advance(30s);
  EXPECT_EQ(centre->shown().size(), 1u) << "events passed over are dropped";
  // The fourth argument marks the event as coming from a company rule. That selects the body
  // without a rule name and sets the start's company flag, checked below.
  events.push_back(blockedEvent(134, "again.example", "again", "company"));
  nextPass(*start, events);
  ASSERT_EQ(centre->shown().size(), 2u);
  EXPECT_EQ(centre->shown()[1].id, 43006) << "134 mod 64 reuses slot 6";
  EXPECT_EQ(centre->shown()[1].body, "again.example\nThe site is blocked by your company's rules");
  EXPECT_TRUE(start->company);
}

TEST_F(BlockedOsPollTest, ATamperedSnapshotShowsNothing) {
  json::Json events;
  const BlockedOsStartPtr start = startPastTheFirstPass(events);
  ASSERT_TRUE(start);
  events.push_back(blockedEvent(2, "ads.example", "example"));
  json::Json tampered = snapshotFor(*start, events);
  // The new event itself is fine and above the watermark. The nonce alone is wrong, so the whole
  // snapshot is refused and no notice comes of it.
  tampered["command_nonce"] = std::string(32, '0');
  answerSnapshots(tampered);
  // Long enough for three polls, so a refused snapshot isn't accepted on a repeat either.
  executor.advance(9s);
  EXPECT_TRUE(centre->shown().empty());
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "unavailable");
}

TEST_F(BlockedOsPollTest, ATapOnTheNoticeOpensTheExplanationAndForeignTapsOpenNothing) {
  const BlockedOsStartPtr start = startWithOneNotice();
  ASSERT_TRUE(start);
  ASSERT_EQ(centre->shown().size(), 1u);
  const std::string payload = centre->shown()[0].payload;

  // The payload is taken from a real notice and then altered in one point, so the rows below fail
  // for that point and not because the payload was made up.
  json::Json foreignEpoch = json::parse(payload).value();
  foreignEpoch["owner_epoch"] = std::string(64, '0');
  json::Json fourKeys = json::parse(payload).value();
  fourKeys["extra"] = 1;
  struct Case {
    const char* name;
    std::string payload;
    std::optional<int> id;
    std::optional<std::string> action;
  };
  // Each row differs from a valid tap in one thing. In the last one the payload belongs to number
  // 2, whose slot is 43002, so an id of 43003 doesn't fit it.
  const std::vector<Case> ignored = {
      {"another button", payload, 43002, "dismiss"},
      {"another epoch", testing::textOf(foreignEpoch), 43002, std::nullopt},
      {"a fourth key", testing::textOf(fourKeys), 43002, std::nullopt},
      {"another slot", payload, 43003, std::nullopt},
  };
  for (const Case& c : ignored) {
    SCOPED_TRACE(c.name);
    await(BlockedOsNotifications::handleTap(c.payload, c.id, c.action));
    EXPECT_TRUE(browser.launched.empty());
  }

  // A press on the notice's own button, with the matching id. The start has no company rule, so
  // the page opens without a source in its address.
  await(BlockedOsNotifications::handleTap(payload, 43002, "korvel_blocked_explain"));
  ASSERT_EQ(browser.launched.size(), 1u);
  EXPECT_NE(browser.launched[0].find("/blocked"), std::string::npos) << browser.launched[0];
  EXPECT_EQ(browser.launched[0].find("source=company"), std::string::npos);

  // Set by hand, in place of a company event, to show that the address follows the start's flag at
  // the time of the tap and not something in the payload.
  start->company = true;
  // A tap may also come without an id and with the payload itself as the action. The slot is then
  // not compared, and the tap is accepted.
  await(BlockedOsNotifications::handleTap(payload, std::nullopt, payload));
  ASSERT_EQ(browser.launched.size(), 2u);
  EXPECT_NE(browser.launched[1].find("/blocked?source=company"), std::string::npos) << browser.launched[1];
}

TEST_F(BlockedOsPollTest, TheNotifiersTapDispatchReachesTheHandlerTheAppRegisters) {
  // The handler must be registered before the press. The other tap test calls it directly, while
  // this one goes through the notifier.
  LocalNotifier::setBlockedTapHandler(&BlockedOsNotifications::handleTap);  // as the app's wiring does
  const BlockedOsStartPtr start = startWithOneNotice();
  ASSERT_TRUE(start);
  ASSERT_TRUE(centre->press(43002));
  // The press returns before the page is opened, so the clock is moved until the browser has been
  // called, for a minute at most.
  executor.advanceUntil([&] { return !browser.launched.empty(); }, 1min);
  EXPECT_EQ(browser.launched.size(), 1u) << "the button of the notice opens the explanation";
}

}  // namespace
}  // namespace korvel::app
