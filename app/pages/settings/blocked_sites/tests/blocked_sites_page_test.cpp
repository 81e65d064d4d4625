// The blocked sites page on virtual time against the fake runner's Draxo channel: the list
// with its ages and chips, the empty and unavailable states, the 3 s refresh, clearing, the
// account change that empties it at once and drops a late fetch, the notifications switch,
// the edit-rules button's two ways; and the age texts.

#include "app/pages/settings/blocked_sites/blocked_sites_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/features/blocked_sites/blocked_sites_empty.h"
#include "app/features/blocked_sites/site_tile.h"
#include "app/pages/settings/blocked_sites/blocked_site_age.h"
#include "app/pages/settings/blocked_sites/open_location_split_editor.h"
#include "app/pages/settings/blocked_sites/tests/blocked_sites_test_world.h"
#include "app/services/notifications/blocked/notices/blocked_os_text.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;
using Reply = korvel::testing::fakes::Reply;

// Must build the same kind of key as the page does, or the finders match nothing.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Only the age wordings and the texts with placeholders are given. The other keys appear as their
// own names, which is why tests look for texts such as blocked_sites_https_note.
std::shared_ptr<const toolkit::l10n::Localizations> pageTexts() {
  return widget_testing::texts({{"blocked_sites_just_now", "just now"},
                                {"blocked_sites_minutes_ago", "{} min ago"},
                                {"blocked_sites_hours_ago", "{} h ago"},
                                {"blocked_sites_times", "{count} times"},
                                {"blocked_sites_rule", "Rule: {rule}"}});
}

class BlockedSitesPageTest : public ::testing::Test {
 protected:
  BlockedSitesPageTest() {
    world.loadCore();
    tester.idle();
  }
  // The loader is process-wide and a test's lambda may capture its locals by reference, so it must
  // not outlive the test.
  ~BlockedSitesPageTest() override { setLocationSplitEditorLoader({}); }

  // The messenger above the page gives a failed editor load somewhere to show its message. The
  // extra pump lets the first fetch's answer reach the page.
  void open(BlockedSitesPageProps props = {}) {
    tester.pumpWidget(widget_testing::app(
        ui::SnackBarMessenger::create({.child = BlockedSitesPage::create(std::move(props))}), pageTexts(), navigatorKey));
    tester.pump();
  }
  // Reads the tiles in tree order, so comparing the result checks the order of the rows as well as
  // their hosts.
  std::vector<std::string> hosts() {
    std::vector<std::string> out;
    for (ui::Element* e : find::byType<detail::SiteTile>().evaluate()) {
      out.push_back(static_cast<const detail::SiteTile&>(*e->widget()).props.site.host);
    }
    return out;
  }
  std::string unavailableText() { return BlockedOsText::historyForLanguage("en").unavailable; }

  log::ScopedLogCapture logs;
  testing::ScopedConnectionState controller;
  // Declared before the scope and the world, which are built from its executor and clock; members
  // are constructed in this order and destroyed in reverse.
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
  testing::BlockedSitesWorld world{tester.executor(), tester.clock()};
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make();
};

TEST_F(BlockedSitesPageTest, ListsTheHistoryWithAgesRulesAndChips) {
  // 59 s is still under a minute, and 61 min holds one whole hour. 25 h is past a day and becomes
  // a date, whose text depends on the local time zone and is not checked here.
  world.history({{3, 59s, "ads.example", 5},
                 {2, 61min, "tracker.example", 1, true, "tracker.example"},
                 {1, 25h, "old.example"}});
  open();
  EXPECT_TRUE(logs.containsFragment("screen_view screen=blocked_sites"));
  ASSERT_EQ(hosts(), (std::vector<std::string>{"ads.example", "tracker.example", "old.example"}));
  EXPECT_EQ(find::text("just now").count(), 1u);
  EXPECT_EQ(find::text("1 h ago").count(), 1u);
  EXPECT_EQ(find::text("5 times").count(), 1u) << "only the event blocked more than once has a count";
  EXPECT_EQ(find::text("blocked_sites_page_shown").count(), 1u);
  // Of the three events only the second had a block page shown; the first and third count as
  // resets.
  EXPECT_EQ(find::text("blocked_sites_reset").count(), 2u);
  EXPECT_EQ(find::byKey(key(BlockedSitesPage::kClearKey)).count(), 1u) << "clearing is offered over a list";
  EXPECT_EQ(find::text("blocked_sites_https_note").count(), 1u);
  EXPECT_LE(tester.getRect(find::byKey(key(BlockedSitesPage::kEditRulesKey))).height(), BlockedSitesPage::kButtonHeight);
}

TEST_F(BlockedSitesPageTest, AnAnsweringRunnerGivesTheEmptyStateAndASilentOneTheUnavailableText) {
  open();
  EXPECT_EQ(find::byType<detail::Empty>().count(), 1u) << "[] from the runner is an available, empty history";
  EXPECT_EQ(find::byKey(key(BlockedSitesPage::kClearKey)).count(), 0u);

  // Scripted after the page's first fetch, so the poll at 3 s is the one that gets this reply.
  world.runner.draxo.script("blockedEvents", {Reply::notImplemented()});
  tester.pump(3s);
  EXPECT_EQ(find::byType<detail::Empty>().count(), 0u);
  EXPECT_EQ(find::text(unavailableText()).count(), 1u);
  ASSERT_FALSE(reports.notices.empty());
  EXPECT_EQ(reports.notices.back().reason, "blocked_history_unavailable");
  EXPECT_EQ(reports.notices.back().severity, "warning");
  EXPECT_EQ(reports.notices.back().presentation, "inline");
}

TEST_F(BlockedSitesPageTest, RefreshesEveryThreeSecondsWhileShown) {
  open();
  const std::size_t first = world.runner.draxo.callCount("blockedEvents");
  // Set after the first fetch has answered, so the row can only come from a poll.
  world.history({{1, 5s, "ads.example"}});
  // 2.9 s stops just short of the interval and the next 0.1 s reaches it.
  tester.pump(2900ms);
  EXPECT_TRUE(hosts().empty());
  tester.pump(100ms);
  EXPECT_EQ(hosts(), std::vector<std::string>{"ads.example"});
  EXPECT_EQ(world.runner.draxo.callCount("blockedEvents"), first + 1);
  // Replacing the tree disposes the page. The 9 s that follow would hold three more polls.
  tester.pumpWidget(ui::SizedBox::shrink());
  tester.pump(9s);
  EXPECT_EQ(world.runner.draxo.callCount("blockedEvents"), first + 1) << "no polling once closed";
}

TEST_F(BlockedSitesPageTest, ClearingEmptiesTheCoresHistoryAndAFailedClearKeepsTheList) {
  world.history({{2, 5s, "ads.example"}, {1, 9s, "tracker.example"}});
  open();
  // One scripted reply fails the first clear only; the second tap gets the fake's normal answer.
  world.runner.draxo.script("clearBlockedEvents", {Reply::notImplemented()});
  tester.tap(find::byKey(key(BlockedSitesPage::kClearKey)));
  tester.pump();
  EXPECT_TRUE(logs.containsFragment("blocked_site_notice_action action=clear_history"));
  // The pumps so far advance no time, so these rows were kept and not brought back by a poll.
  EXPECT_EQ(hosts().size(), 2u) << "the list stays";

  tester.tap(find::byKey(key(BlockedSitesPage::kClearKey)));
  // The clear has to answer before the fetch that follows it can start, hence two pumps.
  tester.pump();
  tester.pump();
  EXPECT_EQ(world.runner.draxo.callCount("clearBlockedEvents"), 2u);
  EXPECT_TRUE(hosts().empty());
  EXPECT_EQ(find::byType<detail::Empty>().count(), 1u);
}

TEST_F(BlockedSitesPageTest, AnotherAccountEmptiesTheListAtOnceAndALateFetchIsDropped) {
  world.history({{1, 5s, "ads.example"}});
  open();
  ASSERT_EQ(hosts().size(), 1u);
  // Holding the reply keeps the poll's fetch waiting, so the account can change while it is under
  // way.
  world.runner.draxo.script("blockedEvents", {Reply::hold()});
  tester.pump(3s);
  std::optional<korvel::testing::fakes::HeldCall> late = world.runner.draxo.nextHeld("blockedEvents");
  ASSERT_TRUE(late);

  testing::signInForTest("owner-2");
  tester.pump();
  EXPECT_TRUE(hosts().empty()) << "emptied without waiting for a fetch";
  // The unavailable text shows here and not the empty state, since nothing is known yet about the
  // new account.
  EXPECT_EQ(find::text(unavailableText()).count(), 1u);
  // The answer arrives with a row in it, but the scope captured by its fetch is no longer current.
  late->release();
  tester.pump();
  EXPECT_TRUE(hosts().empty()) << "the fetch of the previous account is dropped";

  // The fake still holds the same event, so a fetch made under the new account brings one row.
  tester.pump(3s);
  EXPECT_EQ(hosts().size(), 1u) << "the next fetch belongs to the new account";
}

TEST_F(BlockedSitesPageTest, TheSwitchShowsAndStoresTheNotificationsChoice) {
  // The page starts with the switch on, so an off switch proves that the stored choice was read.
  world.notify(false);
  open();
  tester.pump();
  EXPECT_FALSE(tester.widget<ui::Switch>(find::byKey(key(BlockedSitesPage::kNotifyKey))).props.value);
  EXPECT_EQ(find::text(BlockedOsText::historyForLanguage("en").notifySubtitle).count(), 1u);
  tester.tap(find::byKey(key(BlockedSitesPage::kNotifyKey)));
  tester.pump();
  tester.pump();
  // The preference's name contains the account, so the choice is stored for owner-1 alone.
  EXPECT_EQ(world.prefs()->getBool("split_block_notify.owner.v1.owner.owner-1"), true);
  EXPECT_TRUE(tester.widget<ui::Switch>(find::byKey(key(BlockedSitesPage::kNotifyKey))).props.value);
}

TEST_F(BlockedSitesPageTest, EditRulesRunsTheGivenActionElseOpensTheSplitEditor) {
  int given = 0;
  open({.onEditRules = [&] { ++given; }});
  int loads = 0;
  // The ready future stands for an editor that closes at once, so the count shows only whether the
  // loader was called.
  setLocationSplitEditorLoader([&](ui::BuildContext&, AccountRequestScope, CurrencyTest) {
    ++loads;
    return toolkit::async::makeReadyFuture();
  });
  // A loader is installed by now, so a count of zero shows that the given action took its place.
  tester.tap(find::byKey(key(BlockedSitesPage::kEditRulesKey)));
  tester.pump();
  EXPECT_EQ(given, 1);
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(logs.containsFragment("blocked_site_notice_action action=edit_rules"));

  // Takes the first page down, so the second one starts with a new state and no action.
  tester.pumpWidget(ui::SizedBox::shrink());
  open();
  tester.tap(find::byKey(key(BlockedSitesPage::kEditRulesKey)));
  tester.pump();
  EXPECT_EQ(loads, 1) << "without an action the page loads and opens the editor";
}

TEST_F(BlockedSitesPageTest, AFailedEditorLoadShowsItsTextInAPassingMessage) {
  setLocationSplitEditorLoader([](ui::BuildContext&, AccountRequestScope, CurrencyTest) {
    // The error's own text is expected on screen unchanged, as the page shows what() for a
    // standard exception.
    return toolkit::async::makeFailedFuture<void>(std::make_exception_ptr(toolkit::async::StateError("Routing unavailable")));
  });
  open();
  tester.tap(find::byKey(key(BlockedSitesPage::kEditRulesKey)));
  tester.pump();
  // Gives the message time to come in while staying short of the 3 s poll, which could add a
  // notice after it.
  tester.pump(500ms);
  EXPECT_EQ(find::text("Routing unavailable").count(), 1u);
  ASSERT_FALSE(reports.notices.empty());
  EXPECT_EQ(reports.notices.back().reason, "operation_failed");
  EXPECT_EQ(reports.notices.back().presentation, "snackbar");
}

TEST(BlockedSiteAge, WordsTheAgeOfAnEvent) {
  const auto texts = pageTexts();
  // A fixed moment, so the cases do not depend on when the test runs.
  const time::WallTime now = time::fromUnixMillis(1'767'000'000'000);
  struct Case {
    time::Duration age;
    std::string text;
  };
  // The pairs sit on both sides of the limits. A negative age is a block time in the future, 59 s
  // and 60 s part just now from minutes, and parts of an hour are cut off: 23 h 59 min reads as 23
  // h.
  const std::vector<Case> cases = {
      {-5min, "just now"}, {0s, "just now"}, {59s, "just now"}, {60s, "1 min ago"},
      {59min, "59 min ago"}, {61min, "1 h ago"}, {23h + 59min, "23 h ago"},
  };
  for (const Case& c : cases) EXPECT_EQ(blockedSiteAge(now - c.age, now, *texts), c.text) << c.age.count();
  // The day and hour depend on the machine's time zone, so only the shape is checked: one or two
  // digits, a month of three letters, then the time.
  const std::string date = blockedSiteAge(now - 25h, now, *texts);
  EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{1,2} [A-Za-z]{3}, \d\d:\d\d)"))) << date;
}

}  // namespace
}  // namespace korvel::app
