// Notices that report once that a user really saw them: on the top route, scrolled into the
// window, still current; once per notice, again for a new one; an error text only for the
// account that raised it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/notice_shown_sink.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

// A page whose type name names the screen of notices without one.
struct NoticeTestPageProps {
  KeyRef key;
  WidgetPtr child;
};
class NoticeTestPage final : public PropsWidget<NoticeTestPage, StatelessWidget, NoticeTestPageProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext&) const override { return props.child; }
};

// Shows what it was last given (nothing at first, or its child).
struct SlotProps {
  KeyRef key;
  WidgetPtr child;
};
class Slot final : public PropsWidget<Slot, StatefulWidget, SlotProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};
class SlotState final : public State<Slot> {
 public:
  void initState() override { _shown = widget().props.child; }
  void put(WidgetPtr child) {
    setState([&] { _shown = std::move(child); });
  }
  WidgetPtr build(BuildContext&) override { return _shown ? _shown : SizedBox::create({}); }

 private:
  WidgetPtr _shown;
};
std::shared_ptr<StateBase> Slot::createState() const { return std::make_shared<SlotState>(); }

WidgetPtr notice(std::string identity, std::string severity = "error") {
  return NoticeImpression::create({.reason = "tunnel_health_warning",
                                   .severity = std::move(severity),
                                   .presentation = "banner",
                                   .identity = std::move(identity),
                                   .child = SizedBox::create({.width = 200, .height = 40})});
}

class NoticeImpressionTest : public ::testing::Test {
 protected:
  NoticeImpressionTest() { text_testing::ensureGuiApplication(); }

  // The first call mounts the page; later ones replace what the page shows.
  void show(WidgetPtr content) {
    if (SlotState* state = slot->currentState<SlotState>()) {
      state->put(std::move(content));
    } else {
      tester.pumpWidget(widget_testing::app(
          NoticeTestPage::create({.child = Slot::create({.key = slot, .child = std::move(content)})}),
          widget_testing::texts({}), navigator));
    }
    tester.pump();
  }

  WidgetTester tester{{.size = {400, 600}, .fonts = text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  GlobalKeyRef navigator = GlobalKey::make("navigator");
  GlobalKeyRef slot = GlobalKey::make("slot");
  widget_testing::Reports reports;
};

TEST_F(NoticeImpressionTest, AVisibleNoticeIsReportedOnceAndANewOneAgain) {
  int shown = 0;
  const auto page = [&](std::string identity) {
    return NoticeImpression::create({.reason = "site_blocked_by_rule",
                                     .severity = "info",
                                     .presentation = "inline",
                                     .identity = std::move(identity),
                                     .child = SizedBox::create({.width = 200, .height = 40}),
                                     .onShown = [&] { ++shown; }});
  };
  show(page("a"));
  tester.pump(100ms);
  show(page("a"));  // rebuilt with the same notice
  tester.pump(100ms);
  ASSERT_EQ(reports.notices.size(), 1u);
  EXPECT_EQ(reports.notices[0].reason, "site_blocked_by_rule");
  EXPECT_EQ(reports.notices[0].screen, "NoticeTestPage") << "named after the enclosing page";
  EXPECT_EQ(shown, 1);

  show(page("b"));
  tester.pump(100ms);
  EXPECT_EQ(reports.notices.size(), 2u) << "a new identity is a new notice";
  EXPECT_EQ(shown, 2);
}

TEST_F(NoticeImpressionTest, ANoticeUnderAnotherPageWaitsUntilItsRouteIsOnTopAgain) {
  show(nullptr);
  navigator->currentState<NavigatorState>()->push(PageRoute::make({
      .settings = {.name = "/other"},
      .builder = [](BuildContext&) { return SizedBox::create({}); },
  }));
  tester.pumpAndSettle();
  show(notice("covered"));  // raised while another page covers it
  tester.pump(1s);
  EXPECT_TRUE(reports.notices.empty()) << "covered by the pushed page";

  navigator->currentState<NavigatorState>()->pop();
  tester.pumpAndSettle();
  EXPECT_EQ(reports.notices.size(), 1u) << "seen once its page is on top again";
}

TEST_F(NoticeImpressionTest, ANoticeScrolledOutOfSightIsReportedWhenScrollingBringsItIn) {
  auto controller = std::make_shared<ScrollController>();
  show(SingleChildScrollView::create({
      .controller = controller,
      .child = Column::create({.children = {SizedBox::create({.height = 1500}), notice("below")}}),
  }));
  tester.pump(1s);
  EXPECT_TRUE(reports.notices.empty()) << "below the window";
  controller->jumpTo(1000);  // the notice's top edge comes into the window
  tester.pump();
  tester.pump();
  EXPECT_EQ(reports.notices.size(), 1u);
}

TEST_F(NoticeImpressionTest, ANoticeThatIsNoLongerCurrentIsNeverReported) {
  show(NoticeImpression::create({.reason = "tunnel_health_warning",
                                 .identity = "stale",
                                 .isStillCurrent = [] { return false; },
                                 .child = SizedBox::create({.width = 200, .height = 40})}));
  tester.pump(1s);
  EXPECT_TRUE(reports.notices.empty());
}

TEST_F(NoticeImpressionTest, AnErrorTextReportsOnlyForTheAccountThatRaisedIt) {
  const NoticeOrigin current = NoticeOrigin::capture();
  NoticeOrigin earlier = current;
  earlier.accountRevision = current.accountRevision - 1;  // raised before the account changed

  show(Column::create({.children = {
                           ErrorNoticeText::create({.text = "Could not connect", .origin = earlier}),
                           ErrorNoticeText::create({.text = "No origin"}),
                       }}));
  tester.pump(1s);
  EXPECT_TRUE(reports.notices.empty());

  show(ErrorNoticeText::create({.text = "Could not connect", .origin = current}));
  tester.pump(100ms);
  ASSERT_EQ(reports.notices.size(), 1u);
  EXPECT_EQ(reports.notices[0].reason, "visible_error_text");
  EXPECT_EQ(reports.notices[0].presentation, "inline");
  EXPECT_EQ(reports.notices[0].severity, "error");
  EXPECT_NE(tester.elements(find::text("Could not connect")).size(), 0u) << "the text itself is shown";
}

TEST(NoticeShownPropsTest, TheEventSaysWhatWasShownOverTheContext) {
  const json::Json context{{"session_id", "s-1"}, {"screen", "HomePage"}, {"attempt_id", "a-ctx"}};
  struct Case {
    const char* severity;
    bool ok;
    std::optional<std::string> attemptId;
    const char* expectedAttempt;
  };
  const Case cases[] = {{"info", true, std::nullopt, "a-ctx"}, {"warning", false, "a-notice", "a-notice"},
                        {"error", false, std::nullopt, "a-ctx"}};
  for (const Case& c : cases) {
    const json::Json props = noticeShownProps({.reason = "tunnel_health_warning",
                                               .severity = c.severity,
                                               .presentation = "banner",
                                               .screen = "SettingsPage",
                                               .identity = "x",
                                               .serviceId = "77",
                                               .attemptId = c.attemptId},
                                              context);
    EXPECT_EQ(props["ok"], c.ok) << c.severity;
    EXPECT_EQ(props["attempt_id"], c.expectedAttempt) << c.severity;
    EXPECT_EQ(props["screen"], "SettingsPage") << "the notice's screen wins";
    EXPECT_EQ(props["session_id"], "s-1");
    EXPECT_EQ(props["service_id"], "77");
    EXPECT_TRUE(props["fix_id"].is_null()) << "left for the recorder to drop";
  }
}

}  // namespace
}  // namespace korvel::app
