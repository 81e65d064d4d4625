// The binding's services, observers and ways in, and the context's ancestor lookups.

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/layout/single_child/render_padding.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/tests/framework_harness.h"

namespace korvel::toolkit::ui::framework_testing {
namespace {

using ::testing::ElementsAre;

class BindingTest : public FrameworkTest {};

struct Counter {
  explicit Counter(WidgetsBinding& b) : binding(b) {}
  WidgetsBinding& binding;
  int value = 0;
};

TEST_F(BindingTest, ServicesAreMadeOnceAndFoundByType) {
  EXPECT_EQ(binding.findService<Counter>(), nullptr);
  Counter& counter = binding.service<Counter>();
  counter.value = 3;
  EXPECT_EQ(&binding.service<Counter>(), &counter);
  EXPECT_EQ(binding.findService<Counter>()->value, 3);
  EXPECT_EQ(&counter.binding, &binding);
}

TEST_F(BindingTest, ContextsReachTheirBindingAndTheCurrentOneIsSet) {
  WidgetsBinding* found = nullptr;
  show(Builder::create({.builder = [&](BuildContext& c) -> WidgetPtr {
    found = &WidgetsBinding::of(c);
    return Swatch::create({});
  }}));
  EXPECT_EQ(found, &binding);
  EXPECT_EQ(WidgetsBinding::current(), &binding);
}

class RecordingObserver final : public WidgetsBindingObserver {
 public:
  std::vector<std::string> events;
  void didChangeAppLifecycleState(AppLifecycleState state) override { events.push_back(toString(state)); }
  void didChangeMetrics() override { events.push_back("metrics"); }
  void didChangeTextScaleFactor() override { events.push_back("textScale"); }
  void didChangePlatformBrightness() override { events.push_back("brightness"); }
  void didChangeAccessibilityFeatures() override { events.push_back("accessibility"); }
};

TEST_F(BindingTest, ObserversHearLifecycleAndViewChanges) {
  RecordingObserver observer;
  binding.addObserver(&observer);
  binding.handleAppLifecycleStateChanged(AppLifecycleState::inactive);
  binding.handleAppLifecycleStateChanged(AppLifecycleState::inactive);  // no change, no call
  MediaQueryData data = binding.viewData();
  data.textScaleFactor = 1.5;
  data.platformBrightness = Brightness::dark;
  binding.handleMetricsChanged(data);
  data.size = {300, 300};
  data.disableAnimations = true;
  binding.handleMetricsChanged(data);
  binding.removeObserver(&observer);
  binding.handleAppLifecycleStateChanged(AppLifecycleState::resumed);
  EXPECT_THAT(observer.events, ElementsAre(toString(AppLifecycleState::inactive), "textScale", "brightness", "metrics",
                                           "accessibility"));
}

TEST_F(BindingTest, AncestorLookupsFindStatesWidgetsAndRenderObjects) {
  ProbeState* nearest = nullptr;
  ProbeState* root = nullptr;
  const Padding* padding = nullptr;
  RenderPadding* renderPadding = nullptr;
  auto inner = Builder::create({.builder = [&](BuildContext& c) -> WidgetPtr {
    nearest = c.findAncestorStateOfType<ProbeState>();
    root = c.findRootAncestorStateOfType<ProbeState>();
    padding = c.findAncestorWidgetOfExactType<Padding>();
    renderPadding = c.findAncestorRenderObjectOfType<RenderPadding>();
    return Swatch::create({});
  }});
  show(Probe::create({.label = "outer", .builder = [&](BuildContext&) -> WidgetPtr {
    return Padding::create({.padding = EdgeInsets::all(2), .child = Probe::create({.label = "inner", .builder = [&](BuildContext&) { return inner; }})});
  }}));
  ASSERT_NE(nearest, nullptr);
  EXPECT_EQ(nearest->widget().props.label, "inner");
  EXPECT_EQ(root->widget().props.label, "outer");
  ASSERT_NE(padding, nullptr);
  EXPECT_EQ(padding->props.padding.resolve(TextDirection::ltr), EdgeInsets::all(2));
  ASSERT_NE(renderPadding, nullptr);
  EXPECT_EQ(renderPadding->debugCreator(), "Padding");
}

TEST_F(BindingTest, DisposingTheBindingDisposesTheTree) {
  auto log = std::make_shared<Log>();
  {
    WidgetsBinding other(executor, MediaQueryData{.size = {10, 10}}, kFrame);
    other.attachRootWidget(Probe::create({.label = "p", .log = log}));
  }
  EXPECT_THAT(*log, ElementsAre("p:initState", "p:didChangeDependencies", "p:build", "p:dispose"));
  EXPECT_EQ(WidgetsBinding::current(), &binding);
}

}  // namespace
}  // namespace korvel::toolkit::ui::framework_testing
