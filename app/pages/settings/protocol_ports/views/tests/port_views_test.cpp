// The shared views of the port screens: what the status banners and notices report once
// seen (the banners count the accent tone as information, the notices as a warning), which
// body the done banner shows, and the primary button that does nothing while busy or
// without an action.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/settings/protocol_ports/views/port_notice.h"
#include "app/pages/settings/protocol_ports/views/port_pending_bar.h"
#include "app/pages/settings/protocol_ports/views/port_primary_button.h"
#include "app/pages/settings/protocol_ports/views/port_status_banner.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Builds a new key object on each call; finding a widget with it relies on keys comparing by
// value.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Each text is distinct, so the words on screen tell which key a view looked up. The {n}
// placeholder is kept so that filling in the count is tested too.
std::shared_ptr<const toolkit::l10n::Localizations> portTexts() {
  return widget_testing::texts({{"ports_applying", "Applying"},
                                {"ports_applying_body", "The server applies the ports"},
                                {"ports_done_title", "Done"},
                                {"ports_done_body", "Reconnected"},
                                {"ports_done_body_live", "Live at next connect"},
                                {"ports_slow_title", "Slow"},
                                {"ports_slow_body", "Check later"},
                                {"ports_pending_n", "{n} changes"},
                                {"ports_pending_hint", "Review them"},
                                {"ports_apply", "Apply"}});
}

// One tester serves every show() within a test, while gtest creates a new fixture for each TEST_F,
// so no tree carries over between tests.
class PortViewsTest : public ::testing::Test {
 protected:
  // Pumping an empty box first removes the previous tree, so a second show() starts afresh instead
  // of updating the old widgets. The last pump moves time on by 16 ms, about one frame at 60 Hz.
  void show(ui::WidgetPtr child) {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.pumpWidget(widget_testing::app(ui::Center::create({.child = std::move(child)}), texts));
    tester.pump();
    tester.pump(std::chrono::milliseconds(16));
  }
  // A Text element whose text cannot be read adds an empty string rather than being dropped.
  std::vector<std::string> shownTexts() {
    std::vector<std::string> all;
    for (ui::Element* e : find::byType<ui::Text>().evaluate()) all.push_back(ui::readElementText(*e).value_or(""));
    return all;
  }
  // Matches whole strings: looking for "changes" would not find "3 changes".
  bool showsText(const std::string& text) {
    const std::vector<std::string> all = shownTexts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }

  // Must be declared before scope, which takes its executor. Members are destroyed in reverse
  // order, so the scope ends while the tester still exists.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {420, 500}}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<const toolkit::l10n::Localizations> texts = portTexts();
};

TEST_F(PortViewsTest, BannersAndNoticesReportTheirSeverityOnceSeen) {
  struct Case {
    const char* name;
    // A function rather than a finished widget, so each view is built inside the loop, once its
    // report collector exists.
    std::function<ui::WidgetPtr(const toolkit::l10n::Localizations&)> make;
    std::string reason;
    std::string severity;
    std::string identity;
  };
  const Case cases[] = {
      {"applying banner",
       [](const toolkit::l10n::Localizations& t) {
         // The 0.5 has no place in the expected identity, which pins that progress is left out of
         // it.
         return PortStatusBanner::create(PortStatusBanner::applying(t, 0.5));
       },
       PortStatusBanner::kReason, "warning", "Applying\nThe server applies the ports"},
      {"done banner",
       [](const toolkit::l10n::Localizations& t) { return PortStatusBanner::create(PortStatusBanner::done(t, true)); },
       PortStatusBanner::kReason, "info", "Done\nReconnected"},
      {"slow banner, accent tone",
       [](const toolkit::l10n::Localizations& t) { return PortStatusBanner::create(PortStatusBanner::slow(t)); },
       PortStatusBanner::kReason, "info", "Slow\nCheck later"},
      {"accent notice",
       [](const toolkit::l10n::Localizations&) {
         return PortNotice::create(
             {.icon = AppIcons::schedule, .tone = PortTone::accent, .title = "Unavailable", .body = "Later"});
       },
       PortNotice::kReason, "warning", "Unavailable\nLater"},
      {"error notice",
       [](const toolkit::l10n::Localizations&) {
         // No body is given, so the expected identity ends in the newline that joins title and
         // body.
         return PortNotice::create({.icon = AppIcons::block, .tone = PortTone::error, .title = "Refused"});
       },
       PortNotice::kReason, "error", "Refused\n"},
      {"neutral notice",
       [](const toolkit::l10n::Localizations&) {
         return PortNotice::create({.icon = AppIcons::lock, .tone = PortTone::neutral, .title = "Fixed", .body = "No"});
       },
       PortNotice::kReason, "info", "Fixed\nNo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created before show(), so that a report made in the first frames is caught, and new for each
    // case, so that one case's notice is not counted in the next.
    widget_testing::Reports reports;
    show(c.make(*texts));
    tester.pump(std::chrono::milliseconds(16));
    // ASSERT leaves the test when the count is wrong, so notices[0] is not read from an empty
    // list.
    ASSERT_EQ(reports.notices.size(), 1u);
    EXPECT_EQ(reports.notices[0].reason, c.reason);
    EXPECT_EQ(reports.notices[0].severity, c.severity);
    EXPECT_EQ(reports.notices[0].presentation, "banner");
    EXPECT_EQ(reports.notices[0].identity, c.identity);
    // Takes the view down while reports is still alive; the end of the iteration destroys it.
    tester.pumpWidget(ui::SizedBox::create({}));
  }
}

TEST_F(PortViewsTest, TheDoneBannerSaysWhetherTheTunnelWasReconnectedAndOnlyApplyingHasAProgress) {
  show(PortStatusBanner::create(PortStatusBanner::done(*texts, true)));
  EXPECT_TRUE(showsText("Reconnected"));
  EXPECT_EQ(find::byType<ui::LinearProgressIndicator>().count(), 0u);
  // The false case must also lose the earlier text, which the check for "Reconnected" below
  // confirms.
  show(PortStatusBanner::create(PortStatusBanner::done(*texts, false)));
  EXPECT_TRUE(showsText("Live at next connect"));
  EXPECT_FALSE(showsText("Reconnected"));

  show(PortStatusBanner::create(PortStatusBanner::applying(*texts, 0.3)));
  ASSERT_EQ(find::byType<ui::LinearProgressIndicator>().count(), 1u);
  // Exact comparison of doubles works here because 0.3 is handed through without arithmetic.
  EXPECT_EQ(tester.widget<ui::LinearProgressIndicator>(find::byType<ui::LinearProgressIndicator>()).props.value, 0.3);
  EXPECT_EQ(find::byType<ui::CircularProgressIndicator>().count(), 1u) << "a spinner in place of the icon";
}

TEST_F(PortViewsTest, ThePrimaryButtonRunsItsActionOnlyWhenNotBusy) {
  struct Case {
    const char* name;
    bool withAction;
    bool busy;
    int expectedRuns;
    bool labelShown;
  };
  // Busy has an action yet expects no run and no label; without an action there is also no run,
  // but the label stays. The label column tells the two disabled forms apart.
  const Case cases[] = {
      {"ready", true, false, 1, true},
      {"busy", true, true, 0, false},
      {"without action", false, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int runs = 0;
    // The nullptr becomes an empty std::function, which is the button's disabled form.
    show(PortPrimaryButton::create({.key = key("go"),
                                    .label = "Go",
                                    .onPressed = c.withAction ? std::function<void()>([&runs] { ++runs; }) : nullptr,
                                    .compact = true,
                                    .busy = c.busy}));
    // The tap is sent in all three cases, so a count of zero shows that it was ignored, not that
    // it was left out.
    tester.tap(find::byKey(key("go")));
    tester.pump();
    EXPECT_EQ(runs, c.expectedRuns);
    EXPECT_EQ(showsText("Go"), c.labelShown);
    EXPECT_EQ(find::byType<ui::CircularProgressIndicator>().count(), c.busy ? 1u : 0u);
  }
}

TEST_F(PortViewsTest, ThePendingBarCountsTheChangesAndItsApplyRunsTheReview) {
  int reviews = 0;
  // A count of 3 goes into "{n} changes" and gives "3 changes".
  show(PortPendingBar::create({.count = 3, .onApply = [&reviews] { ++reviews; }}));
  EXPECT_TRUE(showsText("3 changes"));
  EXPECT_TRUE(showsText("Review them"));
  // Taps the inner button through its own key, so the test covers the path from that button to
  // onApply.
  tester.tap(find::byKey(key(PortPendingBar::kApplyKey)));
  tester.pump();
  EXPECT_EQ(reviews, 1);
}

}  // namespace
}  // namespace korvel::app
