#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/navigation/my_navigator.h"
#include "app/utils/navigation/navigator_when_ready.h"
#include "app/utils/navigation/tv_device.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/animation/transitions.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using namespace std::chrono_literals;

KeyRef keyOf(const std::string& name) { return ValueKey<std::string>::make(name); }

WidgetPtr box(const std::string& name) {
  return ColoredBox::create({.key = keyOf(name), .color = Color(0xFF2050A0), .child = SizedBox::expand()});
}

class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() { TvDeviceTesting::reset(); }
  ~NavigationTest() override { TvDeviceTesting::reset(); }

  // A navigator whose first page holds a focusable field, reached through its context.
  void show() {
    field = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "field"});
    tester.pumpWidget(Navigator::create(
        {.key = navKey, .routes = {{"/", [this](BuildContext&) {
                                      return Focus::create({.focusNode = field, .child = box("home")});
                                    }}}}));
  }
  BuildContext& homeContext() { return tester.element(find::byKey(keyOf("home"))); }
  NavigatorState& nav() { return *navKey->currentState<NavigatorState>(); }
  bool shown(const std::string& name) { return find::byKey(keyOf(name)).count() == 1; }

  WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  GlobalKeyRef navKey = GlobalKey::make("root navigator");
  std::shared_ptr<FocusNode> field;
};

TEST_F(NavigationTest, PushToRightSlidesThePageInUnderItsNameAndGivesItsResult) {
  show();
  field->requestFocus();
  tester.pump();
  ASSERT_TRUE(field->hasPrimaryFocus());

  auto result = MyNavigator::pushToRight<int>(homeContext(), "Change Location Page", box("location"));
  EXPECT_FALSE(field->hasFocus());
  tester.pumpAndSettle();
  ASSERT_EQ(nav().history().size(), 2u);
  const auto* route = dynamic_cast<const PageRoute*>(nav().currentRoute().get());
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->settings().name, "Change Location Page");
  EXPECT_TRUE(route->opaque());
  EXPECT_TRUE(shown("location"));

  MyNavigator::pop(tester.element(find::byKey(keyOf("location"))), std::any(7));
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.value(), 7);
  EXPECT_FALSE(shown("location"));
}

TEST_F(NavigationTest, PushToRightInTvModeLeavesTheFocusWhereItIs) {
  ASSERT_TRUE(TvDevice::adoptLaunchArguments({"korvel_vpn", "--television"}));
  show();
  field->requestFocus();
  tester.pump();
  MyNavigator::pushToRight(homeContext(), "Login Page", box("login")).ignore();
  EXPECT_TRUE(field->hasPrimaryFocus());
  tester.pumpAndSettle();
  EXPECT_TRUE(shown("login"));
  MyNavigator::pop(tester.element(find::byKey(keyOf("login"))));
  tester.pumpAndSettle();
  // The remote's focus position survived the navigation.
  EXPECT_TRUE(field->hasPrimaryFocus());
}

TEST_F(NavigationTest, PushToOpacityKeepsTheScreenBelowAndBlursIt) {
  show();
  field->requestFocus();
  tester.pump();
  auto result = MyNavigator::pushToOpacity<std::string>(homeContext(), "Login Page", box("login"));
  tester.pump(75ms);
  // A quarter in: the whole content fades on the eased animation, the page inside it once
  // more on the plain one, so the blur is ahead of the page.
  const std::vector<Element*> fades = tester.elements(find::byType<FadeTransition>());
  ASSERT_EQ(fades.size(), 2u);
  const double outer = static_cast<const FadeTransition&>(*fades[0]->widget()).props.animation->value();
  const double inner = static_cast<const FadeTransition&>(*fades[1]->widget()).props.animation->value();
  EXPECT_GT(inner, 0.1);
  EXPECT_LT(inner, 0.3);
  EXPECT_NEAR(outer, Curves::easeInOut->transform(inner), 1e-9);
  EXPECT_LT(outer, inner);
  EXPECT_EQ(find::descendant(find::byWidget(fades[1]->widget()), find::byKey(keyOf("login"))).count(), 1);
  tester.pumpAndSettle();

  const auto* route = nav().currentRoute().get();
  EXPECT_EQ(route->settings().name, "Login Page");
  EXPECT_FALSE(route->opaque());
  EXPECT_TRUE(shown("home"));
  EXPECT_TRUE(shown("login"));
  const auto& blur = tester.widget<BackdropFilter>(find::byType<BackdropFilter>());
  EXPECT_EQ(blur.props.sigmaX, 5);
  EXPECT_EQ(blur.props.sigmaY, 5);

  MyNavigator::pop(tester.element(find::byKey(keyOf("login"))));
  tester.pump(200ms);
  EXPECT_TRUE(shown("login"));
  tester.pumpAndSettle();
  EXPECT_FALSE(shown("login"));
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.value(), std::nullopt);
  // The keyboard focus was left alone: back on the screen below, the field has it again.
  EXPECT_TRUE(field->hasPrimaryFocus());
}

TEST_F(NavigationTest, PopOnTheOnlyRouteDoesNothing) {
  show();
  EXPECT_NO_THROW(MyNavigator::pop(homeContext(), std::any(1)));
  tester.pumpAndSettle();
  EXPECT_EQ(nav().history().size(), 1u);
  EXPECT_TRUE(shown("home"));
}

TEST_F(NavigationTest, NavigatorWhenReadyAnswersAtOnceForAMountedNavigator) {
  show();
  auto ready = navigatorWhenReady(navKey).future();
  ASSERT_TRUE(ready.isReady());
  EXPECT_EQ(ready.value(), &nav());
}

TEST_F(NavigationTest, NavigatorWhenReadyWaitsForTheNavigatorToMount) {
  tester.pumpWidget(box("splash"));
  auto ready = navigatorWhenReady(navKey).future();
  tester.pump(1s);
  EXPECT_FALSE(ready.isReady());
  show();
  tester.pump(50ms);
  ASSERT_TRUE(ready.isReady());
  EXPECT_EQ(ready.value(), &nav());
}

TEST_F(NavigationTest, NavigatorWhenReadyGivesUpAfterTenSeconds) {
  // A key on something that is not a navigator counts as nothing there.
  tester.pumpWidget(ColoredBox::create({.key = navKey, .color = Color(0xFF000000)}));
  const auto start = tester.now();
  auto ready = navigatorWhenReady(navKey).future();
  tester.executor().advanceUntil([&] { return ready.isReady(); }, 20s);
  ASSERT_TRUE(ready.isReady());
  EXPECT_EQ(ready.value(), nullptr);
  const auto waited = tester.now() - start;
  EXPECT_GE(waited, 10s);
  EXPECT_LE(waited, 10s + 50ms);
}

struct TvCase {
  const char* name;
  std::vector<std::string> arguments;
  bool on;
};

class TvDeviceTest : public NavigationTest, public ::testing::WithParamInterface<TvCase> {};

TEST_P(TvDeviceTest, TvModeComesFromExactlyTheTelevisionArgument) {
  EXPECT_EQ(TvDevice::adoptLaunchArguments(GetParam().arguments), GetParam().on);
  EXPECT_EQ(TvDevice::isOn(), GetParam().on);
  EXPECT_EQ(tester.binding().service<FocusManager>().highlightStrategy(),
            GetParam().on ? FocusHighlightStrategy::alwaysTraditional : FocusHighlightStrategy::automatic);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, TvDeviceTest,
    ::testing::Values(TvCase{"AmongOthers", {"korvel_vpn", "--korvel-login", "--television"}, true},
                      TvCase{"None", {"korvel_vpn"}, false},
                      TvCase{"ContainsTheWord", {"--television-mode"}, false},
                      TvCase{"OtherCase", {"--Television"}, false}),
    [](const ::testing::TestParamInfo<TvCase>& info) { return std::string(info.param.name); });

TEST_F(NavigationTest, TvModeIsSetOnceAndOnlyReadAfterwards) {
  EXPECT_FALSE(TvDevice::isOn());
  EXPECT_TRUE(TvDevice::adoptLaunchArguments({"--television"}));
  EXPECT_TRUE(TvDevice::adoptLaunchArguments({}));
  EXPECT_TRUE(TvDevice::isOn());
}

}  // namespace
}  // namespace korvel::app
