// The blocked-site views: the banner (one line for any host, the whole card opens, the
// impression), the list's tile and chips, and the empty list.

#include <gtest/gtest.h>

#include <string>

#include "app/features/blocked_sites/blocked_site_banner.h"
#include "app/features/blocked_sites/blocked_sites_empty.h"
#include "app/features/blocked_sites/blocked_sites_palette.h"
#include "app/features/blocked_sites/site_tile.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using namespace std::chrono_literals;

// The host doubles as the rule, so a test names a site by number and host alone. The defaults
// describe a single hit that is not a page.
BlockedSite site(std::int64_t seq, std::string host, int count = 1, bool page = false) {
  return BlockedSite{.seq = seq, .host = host, .rule = host, .page = page, .count = count};
}

// Each test gets its own tester, connection state and notice recorder. The constructor body runs
// after the members are built, so the scoped connection state is already in place when the active
// service id is set; the banner test expects that id, "s7", in its notice.
class BlockedSitesViewsTest : public ::testing::Test {
 protected:
  BlockedSitesViewsTest() { MyVPN::state().activeServiceId = "s7"; }

  // Puts the view under a Localizations with three texts. The other keys are left out on purpose
  // of the expectations: the chip and empty-list tests look for the key itself, such as
  // "blocked_sites_reset".
  void show(WidgetPtr view) {
    // Without a navigator, so that each show replaces the view.
    tester.pumpWidget(Localizations::create({.localizations = widget_testing::texts({{"blocked_banner_title", "Blocked"},
                                                                                    {"blocked_banner_open", "View"},
                                                                                    {"blocked_sites_times", "{count} times"}}),
                                             .child = std::move(view)}));
    tester.pump();
  }

  log::ScopedLogCapture logs;
  testing::ScopedConnectionState controller;
  WidgetTester tester;
  // Declared after the tester because it is built from the tester's executor; members are
  // destroyed in reverse order, so the scope also ends before that executor does.
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
};

TEST_F(BlockedSitesViewsTest, ALongHostStaysOnOneLineAndTheWholeCardOpens) {
  int opened = 0;
  int closed = 0;
  const std::string host = "a-very-long-subdomain-name.of-a-tracker-that-nobody-asked-for.ads.example.com";
  show(BlockedSiteBanner::create({.site = site(1, host), .onOpen = [&] { ++opened; }, .onClose = [&] { ++closed; }}));
  const Rect title = tester.getRect(find::text("Blocked"));
  const Rect line = tester.getRect(find::text(host));
  // The title is the yardstick for one line. The factor 1.6 leaves room for a different text size,
  // while a host wrapped onto a second line would be expected to exceed it.
  EXPECT_LE(line.height(), title.height() * 1.6) << "one line";
  EXPECT_LE(tester.getRect(find::byKey(BlockedSiteBanner::cardKey())).width(), BlockedSiteBanner::kMaxWidth);
  // Taps the point where the host is drawn, not a button, to show that the card itself reacts
  // there.
  tester.tapAt(line.center());
  EXPECT_EQ(opened, 1) << "a tap on the host opens";
  tester.tap(find::byKey(BlockedSiteBanner::openKey()));
  EXPECT_EQ(opened, 2);
  tester.tap(find::byKey(BlockedSiteBanner::closeKey()));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(opened, 2) << "the close button only closes";
}

TEST_F(BlockedSitesViewsTest, TheBannerReportsItsImpressionOncePerSite) {
  show(BlockedSiteBanner::create({.site = site(1, "ads.example")}));
  tester.pump();
  // An assertion that stops the test, because the lines below index the first notice.
  ASSERT_EQ(reports.notices.size(), 1u);
  EXPECT_EQ(reports.notices[0].reason, "site_blocked_by_rule");
  EXPECT_EQ(reports.notices[0].severity, "error");
  EXPECT_EQ(reports.notices[0].presentation, "banner");
  EXPECT_EQ(reports.notices[0].serviceId, "s7");
  // A new widget for site 1 must add nothing, so the count stays at 1; site 2 then brings it to 2.
  // The two sites differ in both number and host, so this test does not tell which of them makes a
  // site new.
  show(BlockedSiteBanner::create({.site = site(1, "ads.example")}));
  EXPECT_EQ(reports.notices.size(), 1u) << "the same site again is the same notice";
  show(BlockedSiteBanner::create({.site = site(2, "tracker.example")}));
  EXPECT_EQ(reports.notices.size(), 2u);
}

// One tile and the chips expected on it. The labels and colours run in parallel: entry i of both
// describes chip i, from first to last.
struct ChipCase {
  int count;
  bool page;
  std::vector<std::string> labels;
  std::vector<Color> colours;
};

TEST_F(BlockedSitesViewsTest, TheTileShowsOneChipOrTwoWithTheCount) {
  // A single hit has no count chip. A page swaps the red reset chip for a teal one, and a count of
  // 3 adds a second, grey chip whose "{count} times" becomes "3 times".
  const std::vector<ChipCase> cases = {
      {1, false, {"blocked_sites_reset"}, {BlockedSitesPalette::red}},
      {1, true, {"blocked_sites_page_shown"}, {BlockedSitesPalette::teal}},
      {3, false, {"blocked_sites_reset", "3 times"}, {BlockedSitesPalette::red, BlockedSitesPalette::grey}},
  };
  for (const ChipCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.page ? " page" : ""));
    show(detail::SiteTile::create({.site = site(1, "ads.example", c.count, c.page), .age = "5 min"}));
    const std::vector<Element*> chips = find::byType<detail::Chip>().evaluate();
    // Must stop the test on a mismatch, since the loop uses the number of chips found to index the
    // expected labels and colours.
    ASSERT_EQ(chips.size(), c.labels.size());
    for (std::size_t i = 0; i < chips.size(); ++i) {
      // The finder matched by this very type, which is what makes the downcast valid.
      const auto& chip = static_cast<const detail::Chip&>(*chips[i]->widget());
      EXPECT_EQ(chip.props.label, c.labels[i]);
      EXPECT_EQ(chip.props.colour, c.colours[i]);
    }
  }
}

TEST_F(BlockedSitesViewsTest, TheEmptyStateShowsItsTwoTexts) {
  show(detail::Empty::create({}));
  EXPECT_EQ(find::text("blocked_sites_empty").count(), 1u);
  EXPECT_EQ(find::text("blocked_sites_empty_hint").count(), 1u);
}

}  // namespace
}  // namespace korvel::app
