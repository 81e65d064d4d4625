// The 3 s poll of a ready start against the fake runner: the first pass only takes the
// watermark, a later event becomes one paced notice in the notification centre, a tampered
// snapshot shows nothing; a tap on the notice opens the explanation page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/notifications/blocked/tests/blocked_os_world.h"
#include "app/services/site/korvel_outbound_links.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::blockedEvent;
using testing::BlockedOsTest;

class RecordingBrowser final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    opened.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(true);
  }
  std::vector<std::string> opened;
};

class BlockedOsPollTest : public BlockedOsTest {
 protected:
  BlockedOsPollTest() { KorvelOutboundLinks::setContext({.launcher = &browser}); }
  ~BlockedOsPollTest() override { KorvelOutboundLinks::setContext({}); }

  void history(const BlockedOsStart& start, json::Json events) { answerSnapshots(snapshotFor(start, std::move(events))); }

  RecordingBrowser browser;
};

TEST_F(BlockedOsPollTest, ANewEventAfterTheFirstPassBecomesOnePacedNotice) {
  json::Json events = json::Json::array();
  for (int seq = 1; seq <= 5; ++seq) events.push_back(blockedEvent(seq, "old" + std::to_string(seq) + ".example", "old"));
  const BlockedOsStartPtr start = readyStart([&](const BlockedOsStart& s) { return snapshotFor(s, events); });
  ASSERT_TRUE(start);
  ASSERT_TRUE(start->enabled);

  executor.advance(3s);
  EXPECT_TRUE(centre->shown().empty()) << "what was there when the start began is no news";
  EXPECT_EQ(start->gate.lastSeq(), 5);

  events.push_back(blockedEvent(6, "ads.example", "example"));
  events.push_back(blockedEvent(7, "more.example", "more"));
  history(*start, events);
  executor.advance(3s);
  ASSERT_EQ(centre->shown().size(), 1u);
  const plugins::ShownNotification& shown = centre->shown()[0];
  EXPECT_EQ(shown.id, 43006);
  EXPECT_EQ(shown.title, "Site blocked");
  EXPECT_EQ(shown.body, "ads.example\nBlocked by rule: example");
  const std::optional<json::Json> payload = json::readBounded(shown.payload, 4096);
  ASSERT_TRUE(payload);
  EXPECT_EQ((*payload)["owner_epoch"], start->owner->ownerEpoch());

  events.push_back(blockedEvent(70, "later.example", "later"));
  history(*start, events);
  executor.advance(3s);
  EXPECT_EQ(centre->shown().size(), 1u) << "one notice per 30 s; seq 7 is never offered";
  executor.advance(30s);
  EXPECT_EQ(centre->shown().size(), 1u) << "events passed over are dropped";
  events.push_back(blockedEvent(134, "again.example", "again", "company"));
  history(*start, events);
  executor.advance(3s);
  ASSERT_EQ(centre->shown().size(), 2u);
  EXPECT_EQ(centre->shown()[1].id, 43006) << "134 mod 64 reuses slot 6";
  EXPECT_EQ(centre->shown()[1].body, "again.example\nThe site is blocked by your company's rules");
  EXPECT_TRUE(start->company);
}

TEST_F(BlockedOsPollTest, ATamperedSnapshotShowsNothing) {
  json::Json events = json::Json::array({blockedEvent(1, "old.example", "old")});
  const BlockedOsStartPtr start = readyStart([&](const BlockedOsStart& s) { return snapshotFor(s, events); });
  ASSERT_TRUE(start);
  executor.advance(3s);
  events.push_back(blockedEvent(2, "ads.example", "example"));
  json::Json tampered = snapshotFor(*start, events);
  tampered["command_nonce"] = std::string(32, '0');
  answerSnapshots(tampered);
  executor.advance(9s);
  EXPECT_TRUE(centre->shown().empty());
  EXPECT_EQ(BlockedOsNotifications::availability().value(), "unavailable");
}

TEST_F(BlockedOsPollTest, ATapOnTheNoticeOpensTheExplanationAndForeignTapsOpenNothing) {
  json::Json events = json::Json::array({blockedEvent(1, "old.example", "old")});
  const BlockedOsStartPtr start = readyStart([&](const BlockedOsStart& s) { return snapshotFor(s, events); });
  ASSERT_TRUE(start);
  executor.advance(3s);
  events.push_back(blockedEvent(2, "ads.example", "example"));
  history(*start, events);
  executor.advance(3s);
  ASSERT_EQ(centre->shown().size(), 1u);
  const std::string payload = centre->shown()[0].payload;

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
  const std::vector<Case> ignored = {
      {"another button", payload, 43002, "dismiss"},
      {"another epoch", testing::textOf(foreignEpoch), 43002, std::nullopt},
      {"a fourth key", testing::textOf(fourKeys), 43002, std::nullopt},
      {"another slot", payload, 43003, std::nullopt},
  };
  for (const Case& c : ignored) {
    SCOPED_TRACE(c.name);
    await(BlockedOsNotifications::handleTap(c.payload, c.id, c.action));
    EXPECT_TRUE(browser.opened.empty());
  }

  await(BlockedOsNotifications::handleTap(payload, 43002, "korvel_blocked_explain"));
  ASSERT_EQ(browser.opened.size(), 1u);
  EXPECT_NE(browser.opened[0].find("/blocked"), std::string::npos) << browser.opened[0];
  EXPECT_EQ(browser.opened[0].find("source=company"), std::string::npos);

  start->company = true;
  await(BlockedOsNotifications::handleTap(payload, std::nullopt, payload));
  ASSERT_EQ(browser.opened.size(), 2u);
  EXPECT_NE(browser.opened[1].find("/blocked?source=company"), std::string::npos) << browser.opened[1];
}

TEST_F(BlockedOsPollTest, TheNotifiersTapDispatchReachesTheHandlerTheAppRegisters) {
  LocalNotifier::setBlockedTapHandler(&BlockedOsNotifications::handleTap);  // as the app's wiring does
  json::Json events = json::Json::array({blockedEvent(1, "old.example", "old")});
  const BlockedOsStartPtr start = readyStart([&](const BlockedOsStart& s) { return snapshotFor(s, events); });
  ASSERT_TRUE(start);
  executor.advance(3s);
  events.push_back(blockedEvent(2, "ads.example", "example"));
  history(*start, events);
  executor.advance(3s);
  ASSERT_TRUE(centre->press(43002));
  executor.advanceUntil([&] { return !browser.opened.empty(); }, 1min);
  EXPECT_EQ(browser.opened.size(), 1u) << "the button of the notice opens the explanation";
}

}  // namespace
}  // namespace korvel::app
