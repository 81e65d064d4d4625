#include "app/utils/navigation/app_routes.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

KeyRef keyOf(const std::string& name) { return ValueKey<std::string>::make(name); }

WidgetPtr box(const std::string& name) {
  return ColoredBox::create({.key = keyOf(name), .color = Color(0xFF2050A0), .child = SizedBox::expand()});
}

// A page whose key is the text it was opened with ("plain" without one).
AppRouteEntry entry(std::string label, AppTransition transition) {
  return {.label = std::move(label), .transition = transition, .page = [](const std::any& args) {
            const auto* text = std::any_cast<std::string>(&args);
            return box(text ? *text : "plain");
          }};
}

class AppRoutesTest : public ::testing::Test {
 protected:
  AppRoutesTest() {
    AppRoutes::clear();
    AppRoutes::define("slide", entry("Slide Page", AppTransition::right));
    AppRoutes::define("over", entry("Over Page", AppTransition::opacity));
    field = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "field"});
    tester.pumpWidget(Navigator::create(
        {.key = navKey, .routes = {{"/", [this](BuildContext&) {
                                      return Focus::create({.focusNode = field, .child = box("home")});
                                    }}}}));
  }
  ~AppRoutesTest() override { AppRoutes::clear(); }

  BuildContext& homeContext() { return tester.element(find::byKey(keyOf("home"))); }
  NavigatorState& nav() { return *navKey->currentState<NavigatorState>(); }
  bool shown(const std::string& name) { return find::byKey(keyOf(name)).count() == 1; }
  const Route& top() { return *nav().currentRoute(); }

  WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  GlobalKeyRef navKey = GlobalKey::make("navigator");
  std::shared_ptr<FocusNode> field;
};

TEST_F(AppRoutesTest, PushFromAContextKeepsTheLabelTransitionAndResult) {
  field->requestFocus();
  tester.pump();
  auto result = AppRoutes::push<int>(homeContext(), "slide", std::string("with-args"));
  // Through MyNavigator's push from the right: the keyboard focus is taken away first.
  EXPECT_FALSE(field->hasFocus());
  tester.pumpAndSettle();
  EXPECT_EQ(top().settings().name, "Slide Page");
  EXPECT_TRUE(top().opaque());
  EXPECT_TRUE(shown("with-args"));

  MyNavigator::pop(tester.element(find::byKey(keyOf("with-args"))), std::any(7));
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.value(), 7);

  AppRoutes::push(homeContext(), "over").ignore();
  tester.pumpAndSettle();
  EXPECT_EQ(top().settings().name, "Over Page");
  EXPECT_FALSE(top().opaque());
  EXPECT_TRUE(shown("home"));
  EXPECT_TRUE(shown("plain"));
}

TEST_F(AppRoutesTest, PushOnAGivenNavigatorAndTheRouteAlone) {
  auto result = AppRoutes::push(nav(), "over", std::string("on-navigator"));
  tester.pumpAndSettle();
  EXPECT_EQ(top().settings().name, "Over Page");
  EXPECT_FALSE(top().opaque());
  EXPECT_TRUE(shown("on-navigator"));
  MyNavigator::pop(tester.element(find::byKey(keyOf("on-navigator"))), std::any(std::string("done")));
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(std::any_cast<std::string>(result.value()), "done");

  nav().push(AppRoutes::route("slide")).ignore();
  tester.pumpAndSettle();
  EXPECT_EQ(top().settings().name, "Slide Page");
  EXPECT_TRUE(top().opaque());
  EXPECT_TRUE(shown("plain"));
  EXPECT_EQ(AppRoutes::label("slide"), "Slide Page");
}

TEST_F(AppRoutesTest, ADefinitionReplacesTheEarlierOne) {
  AppRoutes::define("slide", entry("Other Page", AppTransition::opacity));
  AppRoutes::push(homeContext(), "slide").ignore();
  tester.pumpAndSettle();
  EXPECT_EQ(top().settings().name, "Other Page");
  EXPECT_FALSE(top().opaque());
}

TEST_F(AppRoutesTest, AnUndefinedNameThrowsAndPushesNothing) {
  EXPECT_TRUE(AppRoutes::has("slide"));
  EXPECT_FALSE(AppRoutes::has("missing"));
  EXPECT_THROW(AppRoutes::page("missing"), std::invalid_argument);
  EXPECT_THROW(AppRoutes::route("missing"), std::invalid_argument);
  EXPECT_THROW(AppRoutes::push(homeContext(), "missing").ignore(), std::invalid_argument);
  EXPECT_THROW(AppRoutes::push(nav(), "missing").ignore(), std::invalid_argument);
  tester.pumpAndSettle();
  EXPECT_EQ(nav().history().size(), 1u);

  AppRoutes::clear();
  EXPECT_FALSE(AppRoutes::has("slide"));
  EXPECT_THROW(AppRoutes::label("slide"), std::invalid_argument);
}

}  // namespace
}  // namespace korvel::app
