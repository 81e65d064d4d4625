#include "platform/toolkit/ui/widgets/navigation/navigator.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "platform/toolkit/ui/animation/animation_settings.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/navigation/pop_scope.h"
#include "platform/toolkit/ui/widgets/navigation/tests/navigator_test_app.h"

namespace korvel::toolkit::ui {
namespace {

using navtest::key;
using navtest::page;

class NavigatorTest : public navtest::NavigatorApp {};

// Records every observer call as "push /a <- /", "pop /a -> /", ...
class Log final : public NavigatorObserver {
 public:
  void didPush(Route& route, Route* previous) override { add("push " + route.settings().name + " over " + name(previous)); }
  void didPop(Route& route, Route* previous) override { add("pop " + route.settings().name + " to " + name(previous)); }
  void didRemove(Route& route, Route*) override { add("remove " + route.settings().name); }
  void didReplace(Route* newRoute, Route* oldRoute) override {
    add("replace " + name(oldRoute) + " with " + name(newRoute));
  }
  std::vector<std::string> calls;

 private:
  static std::string name(Route* r) { return r ? r->settings().name : "-"; }
  void add(std::string s) { calls.push_back(std::move(s)); }
};

TEST_F(NavigatorTest, PushedPageSlidesOverAndItsPopResultReachesThePusher) {
  show();
  EXPECT_TRUE(tappable("/"));
  auto result = nav().pushNamed("/details");
  tester.pumpAndSettle();
  EXPECT_TRUE(tappable("/details"));
  // The covered page keeps its state offstage: mounted, not hit-testable.
  EXPECT_TRUE(navtest::NavigatorApp::shown("/"));
  EXPECT_FALSE(tappable("/"));
  EXPECT_FALSE(result.isReady());

  EXPECT_TRUE(nav().pop(std::any(42)));
  tester.idle();
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(routeResultAs<int>(result.value()), 42);
  // The page animates out before it goes.
  EXPECT_TRUE(shown("/details"));
  tester.pumpAndSettle();
  EXPECT_FALSE(shown("/details"));
  EXPECT_TRUE(tappable("/"));
  EXPECT_EQ(nav().history().size(), 1u);
}

TEST_F(NavigatorTest, PopWithoutValueGivesNothingAndTheFirstRouteStays) {
  show();
  auto typed = nav().pushFor<int>(PageRoute::make({.settings = {.name = "/typed"},
                                                   .builder = [this](BuildContext&) { return page("typed", taps); }}));
  tester.pumpAndSettle();
  EXPECT_TRUE(nav().canPop());
  nav().pop();
  tester.pumpAndSettle();
  ASSERT_TRUE(typed.isReady());
  EXPECT_EQ(typed.value(), std::nullopt);

  EXPECT_FALSE(nav().canPop());
  EXPECT_FALSE(nav().pop(std::any(1)));
  EXPECT_FALSE(nav().maybePop());
  tester.pumpAndSettle();
  EXPECT_TRUE(tappable("/"));
}

TEST_F(NavigatorTest, APopBeforeTheEntranceEvenStartedStillRemovesThePage) {
  show();
  auto result = nav().pushNamed("/details");
  EXPECT_TRUE(nav().pop(std::any(5)));
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(routeResultAs<int>(result.value()), 5);
  EXPECT_FALSE(shown("/details"));
  EXPECT_TRUE(tappable("/"));
  // A popped route's future stays complete; popping again pops nothing more.
  EXPECT_FALSE(nav().pop());
}

TEST_F(NavigatorTest, WithAnimationsOffRoutesComeAndGoInOneFrame) {
  ScopedAnimationsDisabled off;
  show();
  auto result = nav().pushNamed("/details");
  tester.pump();
  EXPECT_TRUE(tappable("/details"));
  EXPECT_FALSE(tappable("/"));
  nav().pop(std::any(1));
  tester.pump();
  EXPECT_FALSE(shown("/details"));
  EXPECT_TRUE(tappable("/"));
  tester.idle();
  EXPECT_EQ(routeResultAs<int>(result.value()), 1);
}

TEST_F(NavigatorTest, NamedRoutesComeFromTheMapThenTheGeneratorAndUnknownNamesThrow) {
  std::string seenArgument;
  show({"/"}, NavigatorProps{.onGenerateRoute = [&](const RouteSettings& s) -> RoutePtr {
    if (s.name != "/plan") return nullptr;
    seenArgument = std::any_cast<std::string>(s.arguments);
    return PageRoute::make({.settings = s, .builder = [this](BuildContext&) { return page("plan", taps); }});
  }});
  nav().pushNamed("/plan", std::string("yearly")).ignore();
  tester.pumpAndSettle();
  EXPECT_EQ(seenArgument, "yearly");
  EXPECT_TRUE(tappable("plan"));
  EXPECT_EQ(nav().currentRoute()->settings().name, "/plan");
  EXPECT_THROW(nav().pushNamed("/nowhere"), std::invalid_argument);
  EXPECT_EQ(nav().history().size(), 2u);
}

TEST_F(NavigatorTest, ADeepInitialRouteStacksItsParentsAndAnUnknownOneFallsBackHome) {
  show({"/", "/a", "/a/b"}, {.initialRoute = "/a/b"});
  std::vector<std::string> names;
  for (const auto& r : nav().history()) names.push_back(r->settings().name);
  EXPECT_EQ(names, (std::vector<std::string>{"/", "/a", "/a/b"}));
  EXPECT_TRUE(tappable("/a/b"));
  nav().popUntil(routeWithName("/"));
  tester.pumpAndSettle();
  EXPECT_TRUE(tappable("/"));
  EXPECT_EQ(nav().history().size(), 1u);

  tester.pumpWidget(SizedBox::shrink());
  navKey = GlobalKey::make("second navigator");
  show({"/", "/a"}, {.initialRoute = "/a/missing"});
  ASSERT_EQ(nav().history().size(), 1u);
  EXPECT_EQ(nav().history().front()->settings().name, "/");
}

TEST_F(NavigatorTest, ObserversSeePushPopReplaceAndRemove) {
  auto log = std::make_shared<Log>();
  show({"/", "/details", "/settings", "/home"}, {.observers = {log}});
  nav().pushNamed("/details").ignore();
  tester.pumpAndSettle();
  auto replaced = nav().pushReplacementNamed("/settings", {}, std::any(std::string("done")));
  tester.pumpAndSettle();
  nav().pop();
  tester.pumpAndSettle();
  nav().pushNamed("/details").ignore();
  tester.pumpAndSettle();
  nav().pushNamedAndRemoveUntil("/home", [](const Route&) { return false; }).ignore();
  tester.pumpAndSettle();

  EXPECT_EQ(log->calls, (std::vector<std::string>{"push / over -", "push /details over /",
                                                  "replace /details with /settings", "pop /settings to /",
                                                  "push /details over /", "push /home over /details",
                                                  "remove /details", "remove /"}));
  ASSERT_TRUE(replaced.isReady());
  EXPECT_EQ(routeResultAs<std::string>(replaced.value()), std::nullopt);
  ASSERT_EQ(nav().history().size(), 1u);
  EXPECT_TRUE(tappable("/home"));
  EXPECT_FALSE(shown("/details"));
  EXPECT_FALSE(shown("/"));
}

// Logs what a RouteObserver tells a page about its own route.
class Aware final : public RouteAware {
 public:
  void didPush() override { calls.push_back("push"); }
  void didPop() override { calls.push_back("pop"); }
  void didPushNext() override { calls.push_back("pushNext"); }
  void didPopNext() override { calls.push_back("popNext"); }
  std::vector<std::string> calls;
};

TEST_F(NavigatorTest, RouteAwarePagesHearWhenTheyAreCoveredAndUncovered) {
  auto observer = std::make_shared<RouteObserver>();
  show({"/", "/details"}, {.observers = {observer}});
  Aware home;
  Aware details;
  observer->subscribe(&home, *nav().currentRoute());
  nav().pushNamed("/details").ignore();
  tester.pumpAndSettle();
  observer->subscribe(&details, *nav().currentRoute());
  nav().pop();
  tester.pumpAndSettle();
  observer->unsubscribe(&home);
  nav().pushNamed("/details").ignore();
  tester.pumpAndSettle();
  EXPECT_EQ(home.calls, (std::vector<std::string>{"push", "pushNext", "popNext"}));
  EXPECT_EQ(details.calls, (std::vector<std::string>{"push", "pop"}));
}

TEST_F(NavigatorTest, AReplacedRouteGivesItsPusherTheReplacementResult) {
  show();
  auto details = nav().pushNamed("/details");
  tester.pumpAndSettle();
  nav().pushReplacementNamed("/settings", {}, std::any(7)).ignore();
  // The old page stays under the new one until the new one is in.
  tester.pump(100ms);
  EXPECT_TRUE(shown("/details"));
  tester.pumpAndSettle();
  ASSERT_TRUE(details.isReady());
  EXPECT_EQ(routeResultAs<int>(details.value()), 7);
  EXPECT_FALSE(shown("/details"));
  EXPECT_TRUE(tappable("/settings"));
  nav().pop();
  tester.pumpAndSettle();
  EXPECT_TRUE(tappable("/"));
}

TEST_F(NavigatorTest, ThePageSlidesInFromTheRightOnTheRoutesCurve) {
  show();
  nav().pushNamed("/details").ignore();
  tester.pump();
  auto* route = dynamic_cast<ModalRoute*>(nav().currentRoute().get());
  ASSERT_NE(route, nullptr);
  for (int step = 0; step < 2; ++step) {
    tester.pump(100ms);
    const double t = route->animation()->value();
    EXPECT_GT(t, 0.0);
    EXPECT_LT(t, 1.0);
    const double left = tester.getRect(find::byKey(key("/details"))).left;
    EXPECT_NEAR(left, 400 * (1 - PageRoute::slideCurve()->transform(t)), 0.01);
    // Both pages show while it slides.
    EXPECT_TRUE(tester.isHitTestable(find::byKey(key("/"))) || left > 0);
  }
  const double at200 = route->animation()->value();
  EXPECT_NEAR(at200, 200.0 / 300.0, 0.07);
  tester.pump(120ms);
  EXPECT_EQ(route->animation()->value(), 1.0);
  EXPECT_EQ(tester.getRect(find::byKey(key("/details"))).left, 0);
  EXPECT_FALSE(tappable("/"));
}

TEST_F(NavigatorTest, InRightToLeftTextThePageSlidesInFromTheLeft) {
  NavigatorProps props;
  props.key = navKey;
  props.routes = {{"/", [this](BuildContext&) { return page("/", taps); }},
                  {"/details", [this](BuildContext&) { return page("/details", taps); }}};
  tester.pumpWidget(Directionality::create({.textDirection = TextDirection::rtl, .child = Navigator::create(props)}));
  nav().pushNamed("/details").ignore();
  tester.pump();
  tester.pump(100ms);
  const Rect r = tester.getRect(find::byKey(key("/details")));
  EXPECT_LT(r.left, 0);
  EXPECT_GT(r.right, 0);
  tester.pumpAndSettle();
  EXPECT_EQ(tester.getRect(find::byKey(key("/details"))).left, 0);
}

TEST_F(NavigatorTest, ATranslucentRouteLeavesThePageUnderItVisibleBehindItsBarrier) {
  show();
  auto result = nav().push(PageRoute::make({.settings = {.name = "/glass"},
                                            .builder = [this](BuildContext&) {
                                              return Align::create({.alignment = Alignment::bottomCenter,
                                                                    .child = navtest::button("glass", [] {})});
                                            },
                                            .opaque = false,
                                            .transitionDuration = 50ms,
                                            .barrierDismissible = true,
                                            .barrierColor = Color(0x66000000),
                                            .barrierBlurSigma = 2}));
  tester.pumpAndSettle();
  // Under the barrier: still painted, but the barrier takes the taps.
  EXPECT_TRUE(painted("/"));
  EXPECT_FALSE(tester.isHitTestable(find::byKey(key("/"))));
  tester.tapAt({200, 100});
  tester.pumpAndSettle();
  EXPECT_EQ(taps["/"], 0);
  ASSERT_TRUE(result.isReady());
  EXPECT_FALSE(result.value().has_value());
  EXPECT_FALSE(shown("glass"));
}

TEST_F(NavigatorTest, MaybePopRespectsPopScopeButPopDoesNot) {
  bool canPop = false;
  std::vector<bool> invoked;
  show({"/"}, {});
  nav().push(PageRoute::make({.settings = {.name = "/guarded"},
                              .builder = [&](BuildContext&) -> WidgetPtr {
                                return PopScope::create({.canPop = canPop,
                                                         .onPopInvoked = [&](bool did) { invoked.push_back(did); },
                                                         .child = page("guarded", taps)});
                              }}))
      .ignore();
  tester.pumpAndSettle();
  EXPECT_FALSE(nav().maybePop());
  tester.pumpAndSettle();
  EXPECT_TRUE(tappable("guarded"));
  EXPECT_TRUE(nav().pop());
  tester.pumpAndSettle();
  EXPECT_FALSE(shown("guarded"));
  EXPECT_EQ(invoked, (std::vector<bool>{false, true}));
}

TEST_F(NavigatorTest, NavigatorOfFindsTheNearestOrTheRoot) {
  auto innerKey = GlobalKey::make("inner");
  show({"/"}, {.onGenerateRoute = [&](const RouteSettings& s) -> RoutePtr {
    if (s.name != "/nested") return nullptr;
    return PageRoute::make({.settings = s, .builder = [&](BuildContext&) -> WidgetPtr {
      return Navigator::create({.key = innerKey, .routes = {{"/", [this](BuildContext&) { return page("inner", taps); }}}});
    }});
  }});
  nav().pushNamed("/nested").ignore();
  tester.pumpAndSettle();
  BuildContext& inner = topContext("inner");
  EXPECT_EQ(&Navigator::of(inner), innerKey->currentState<NavigatorState>());
  EXPECT_EQ(&Navigator::of(inner, true), &nav());
  EXPECT_EQ(Navigator::maybeOf(tester.element(find::byKey(messengerKey))), nullptr);
}

}  // namespace
}  // namespace korvel::toolkit::ui
