// The views of a service's activity on virtual time: the wait format, the timing lines, the
// card's late report once per episode, the provisioning notice's late callback, and their
// screenshot through the app's theme and shipped texts.

#include "app/widgets/home/operations/operation_widgets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/api/my_api.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/operations/operation_texts.h"
#include "app/widgets/home/operations/vpn_provisioning_notice.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

// The placeholders must fit the way the code fills them: {} for positional arguments, {time} and
// {wait} for named ones. Tests compare against these strings, so a change here changes their
// expected lines.
std::shared_ptr<const toolkit::l10n::Localizations> englishTexts() {
  return widget_testing::texts({{"vpn_provisioning_days_short", "d"},
                                {"sharing_hours_short", "h"},
                                {"sharing_minutes_short", "min"},
                                {"op_remaining", "About {} left"},
                                {"op_late", "Running for {}"},
                                {"op_provisioning_late", "Longer than expected: {}"},
                                {"vpn_provisioning_elapsed", "Elapsed: {time}"},
                                {"vpn_provisioning_eta", "Ready in about {wait}"},
                                {"vpn_provisioning_overdue", "Longer than usual ({wait})"},
                                {"op_title_restart", "Restarting"},
                                {"op_title_change_ip", "Changing IP"}});
}

// Runs the views on the tester's clock. Start times are written relative to that clock, so the
// ages in the tests are exact and do not depend on real time.
class OperationWidgetsTest : public ::testing::Test {
 protected:
  std::string isoAgo(time::Duration ago) {
    return time::formatIso8601(time::toMicroTime(tester.clock().wallNow() - ago));
  }
  // The id is the same for each call, so two services made here differ only in their operation, as
  // when one service moves from a restart to an IP change.
  ActiveServicePtr withOperation(const std::string& kind, time::Duration ago) {
    return ActiveService::fromJson(
        json::Json{{"id", "svc-1"}, {"location", "Oslo"}, {"operation", {{"kind", kind}, {"since", isoAgo(ago)}}}});
  }
  // Every call puts the child under the same two parents, so a second call in a test changes only
  // the child.
  void show(ui::WidgetPtr child) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = englishTexts(), .child = ui::Center::create({.child = std::move(child)})}));
    tester.pump();
  }
  std::string textOf(const std::string& key) {
    return tester.widget<ui::Text>(find::byKey(ui::ValueKey<std::string>::make(key))).props.data;
  }
  bool has(const ui::Finder& finder) { return !tester.elements(finder).empty(); }
  // Moves virtual time drawing a frame each second.
  void advance(time::Duration d) {
    // The end is fixed first and the last step is cut to what remains, so the clock does not
    // overshoot: 2.5 s is drawn as steps of 1 s, 1 s and 0.5 s.
    const time::MonoTime end = tester.clock().now() + d;
    while (tester.clock().now() < end) tester.pump(std::min<time::Duration>(1s, end - tester.clock().now()));
  }

  // Declared before the scope, which is built from its executor and is destroyed before it.
  ui::WidgetTester tester;
  // Makes the tester's executor the current one, which vpnActivityOf and the provisioning notice
  // read their time from.
  toolkit::async::Executor::Scope scope{tester.executor()};
  // Gathers the reports that the tests count and whose reasons they compare.
  widget_testing::Reports reports;
};

TEST_F(OperationWidgetsTest, WaitsFormatInDaysHoursAndMinutes) {
  const auto texts = englishTexts();
  struct Case {
    time::Duration wait;
    const char* shown;
  };
  // The cases sit on the edges: 59 s is still 0 min, -5 s is raised to zero, 60 min drops its zero
  // minutes, and 24 h 30 min loses the 30 minutes because a day has been reached.
  for (const Case c : {Case{0s, "0 min"}, Case{59s, "0 min"}, Case{-5s, "0 min"}, Case{61min, "1 h 1 min"},
                       Case{60min, "1 h"}, Case{25h, "1 d 1 h"}, Case{24h + 30min, "1 d"}, Case{49h, "2 d 1 h"}}) {
    EXPECT_EQ(formatProvisioningWait(std::chrono::duration_cast<ActivityDuration>(c.wait), *texts), c.shown);
  }
}

TEST_F(OperationWidgetsTest, TimingLinesFollowTheActivity) {
  const auto texts = englishTexts();
  struct Case {
    const char* kind;
    time::Duration ago;
    std::optional<std::string> line;
  };
  // A restart is expected to take 120 s. At 90 s of age 30 s are left, shown as 1 min; at 30 s of
  // age 90 s are left, shown as 2 min, so time left is rounded up. Elapsed time is cut instead:
  // 125 s reads as 2 min. The reinstall has no estimate and shows elapsed time only.
  for (const Case& c : {Case{"restart", 90s, "About 1 min left"}, Case{"restart", 30s, "About 2 min left"},
                        Case{"restart", 125s, "Running for 2 min"}, Case{"change_ip", 10s, "About 1 min left"},
                        Case{"reinstall", 90s, "Elapsed: 1 min"}}) {
    SCOPED_TRACE(c.kind);
    const std::optional<VpnActivity> activity = vpnActivityOf(*withOperation(c.kind, c.ago));
    ASSERT_TRUE(activity);
    EXPECT_EQ(operationTimingLine(*activity, *texts), c.line);
  }
  // An operation without "since" has no start to measure from, so there is neither a timing line
  // nor lateness.
  const ActiveServicePtr noStart =
      ActiveService::fromJson(json::Json{{"id", "svc-1"}, {"operation", {{"kind", "reinstall"}}}});
  const std::optional<VpnActivity> reinstall = vpnActivityOf(*noStart);
  ASSERT_TRUE(reinstall);
  EXPECT_FALSE(operationTimingLine(*reinstall, *texts));
  EXPECT_FALSE(reinstall->late());
  // The same 120 s estimate from both sides: 125 s is late and takes the late accent, 5 s is not.
  EXPECT_EQ(operationAccent(*vpnActivityOf(*withOperation("restart", 125s))), kOperationLateAccent);
  EXPECT_EQ(operationAccent(*vpnActivityOf(*withOperation("restart", 5s))), kOperationAccent);
}

TEST_F(OperationWidgetsTest, TheCardTurnsLateWithTheClockAndReportsOncePerEpisode) {
  // Account state is static and outlives a test. It is reset at the start as well as at the end,
  // because a failed ASSERT leaves the test before its last line.
  MyAPI::reset();
  MyAPI::accessToken = testing::accessTokenOf("1001");
  // Read after the token is set, as the report is admitted only if this number equals the revision
  // at the time of reporting.
  const int revision = MyAPI::accountRevision().value();
  // A restart with 30 s left.
  const ActiveServicePtr restart = withOperation("restart", 90s);
  show(OperationCard::create({.service = restart, .revision = revision, .owner = "1001"}));
  EXPECT_EQ(textOf("operation-card-timing"), "About 1 min left");
  EXPECT_TRUE(reports.notices.empty());

  // The restart is now 125 s old. The card's own ticks at about 15 s and 30 s have redrawn it, the
  // second around the 120 s mark, with no new props from outside.
  advance(35s);
  EXPECT_EQ(textOf("operation-card-timing"), "Running for 2 min") << "redrawn by its own 15 s tick";
  ASSERT_EQ(reports.notices.size(), 1u);
  EXPECT_EQ(reports.notices[0].reason, "operation_restart_late");
  EXPECT_EQ(reports.notices[0].presentation, "card");
  // Two more ticks rebuild the late card, but revision and episode are unchanged, so the identity
  // is the same and no second report follows.
  advance(30s);
  EXPECT_EQ(reports.notices.size(), 1u) << "once for the episode";

  // The same service now changes its IP: a new episode, reported again once late.
  show(OperationCard::create({.service = withOperation("change_ip", 70s), .revision = revision, .owner = "1001"}));
  tester.pump();
  // The new operation raises the episode, so the identity changes although service id, revision
  // and owner do not. At 70 s the IP change is already late when first shown.
  ASSERT_EQ(reports.notices.size(), 2u);
  EXPECT_EQ(reports.notices[1].reason, "operation_change_ip_late");
  MyAPI::reset();
}

// At 400 s both views are well past the estimate, so it is the account check, not the timing, that
// must keep the reports away.
TEST_F(OperationWidgetsTest, ALateCardOfAnotherAccountOrWithoutOwnerIsNotReported) {
  MyAPI::reset();
  MyAPI::accessToken = testing::accessTokenOf("1001");
  const int revision = MyAPI::accountRevision().value();
  // The revision is the current one and only the owner differs from the token's 1001, which shows
  // that a matching revision alone is not enough.
  show(OperationCard::create({.service = withOperation("restart", 400s), .revision = revision, .owner = "2002"}));
  advance(2s);
  // The row has neither revision nor owner and is refused before any account is compared.
  show(OperationRowNotice::create({.service = withOperation("restart", 400s)}));
  advance(2s);
  EXPECT_TRUE(reports.notices.empty());
  MyAPI::reset();
}

TEST_F(OperationWidgetsTest, TheProvisioningNoticeCallsOnLateOnceWhenItsEstimateIsReachedWhileShown) {
  int late = 0;
  // Builds a record with a 900 s estimate whose start lies the given time in the past.
  auto record = [&](time::Duration ago) {
    return ServiceProvisioning::fromJson(json::Json{{"started_at", isoAgo(ago)}, {"eta_seconds", 900}},
                                         time::toMicroTime(tester.clock().wallNow()));
  };
  show(VpnProvisioningNotice::create(
      {.serviceId = "svc-1", .title = "Setting up", .provisioning = record(880s), .onLate = [&] { ++late; }}));
  EXPECT_TRUE(has(find::byKey(ui::ValueKey<std::string>::make("vpn-provisioning-progress"))));
  // Started 880 s ago, the set-up is now at 890 s, still short of 900 s. The next 20 s take it to
  // 910 s, past the estimate, and the callback runs once.
  advance(10s);
  EXPECT_EQ(late, 0);
  advance(20s);
  EXPECT_EQ(late, 1);
  advance(30s);
  EXPECT_EQ(late, 1) << "once per notice";

  // First shown already past its estimate: that moment was not seen, onLate stays quiet.
  int lateAgain = 0;
  // The changed service id clears the once-only flag, but 1000 s is already past 900 s, so the
  // flag is set again at once and no tick calls back.
  show(VpnProvisioningNotice::create(
      {.serviceId = "svc-2", .title = "Setting up", .provisioning = record(1000s), .onLate = [&] { ++lateAgain; }}));
  advance(10s);
  EXPECT_EQ(lateAgain, 0);
}

// With no record and no stored start there is no elapsed time, so the bar is missing and the
// notice can't become overdue; the 15 min come from the default estimate.
TEST_F(OperationWidgetsTest, WithoutRecordOrIssueTimeTheNoticeShowsTitleAndEstimateOnly) {
  show(VpnProvisioningNotice::create({.serviceId = "svc-none", .title = "Setting up"}));
  advance(1s);
  EXPECT_TRUE(has(find::text("Setting up")));
  EXPECT_TRUE(has(find::text("Ready in about 15 min")));
  EXPECT_FALSE(has(find::byKey(ui::ValueKey<std::string>::make("vpn-provisioning-progress"))));
}

TEST(OperationScreensTest, AnOperationCardARowNoticeAndAProvisioningNotice) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look);
    // Taken once, so the ages of all three services are measured from the same moment.
    const time::WallTime now = screen.tester().clock().wallNow();
    auto iso = [&](time::Duration ago) { return time::formatIso8601(time::toMicroTime(now - ago)); };
    const ActiveServicePtr restarting = ActiveService::fromJson(
        json::Json{{"id", "svc-1"}, {"location", "Oslo"}, {"operation", {{"kind", "restart"}, {"since", iso(30s)}}}});
    // At 200 s the IP change is late. It appears both as a compact card and as a row, so one
    // picture shows the late colours in both forms.
    const ActiveServicePtr lateIp = ActiveService::fromJson(json::Json{
        {"id", "svc-2"}, {"location", "Paris"}, {"operation", {{"kind", "change_ip"}, {"since", iso(200s)}}}});
    // 300 s of 900 s fills the progress bar to about one third.
    const std::optional<ServiceProvisioning> provisioning = ServiceProvisioning::fromJson(
        json::Json{{"started_at", iso(300s)}, {"eta_seconds", 900}}, time::toMicroTime(now));
    screen.show(ui::Padding::create(
        {.padding = ui::EdgeInsets::all(16),
         .child = ui::Column::create(
             {.children = {
                  OperationCard::create({.service = restarting}), ui::SizedBox::create({.height = 16}),
                  OperationCard::create({.service = lateIp, .compact = true}), ui::SizedBox::create({.height = 16}),
                  OperationRowNotice::create({.service = lateIp}), ui::SizedBox::create({.height = 16}),
                  VpnProvisioningNotice::create({.serviceId = "svc-3",
                                                 .title = screen.texts()->tr("server_is_being_configured_please_wait"),
                                                 .provisioning = provisioning})}})}));
    // Just over one second, enough for the provisioning notice's 1 s ticker to run before the
    // picture is taken.
    screen.tester().pump(std::chrono::milliseconds(1100));
    screen.waitForImages();
    // One more frame after the wait, so images that have just arrived can be drawn.
    screen.tester().pump(std::chrono::milliseconds(16));
    screen.screenshot("operation_cards");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
