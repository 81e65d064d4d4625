// Frames on virtual time, post-frame callbacks reading keyed geometry after layout, and
// hit testing returning the render path innermost first.

#include <gmock/gmock.h>

#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/framework/tests/framework_harness.h"

namespace korvel::toolkit::ui::framework_testing {
namespace {

using ::testing::ElementsAre;

class FramesAndHitTestTest : public FrameworkTest {
 protected:
  WidgetPtr page(KeyRef boxKey, double top) {
    return Padding::create(
        {.padding = EdgeInsets::only({.left = 10, .top = top}),
         .child = Align::create({.alignment = Alignment::topLeft,
                                 .child = SizedBox::create({.key = boxKey,
                                                            .width = 50,
                                                            .height = 40,
                                                            .child = Swatch::create({.color = Color(0xFFFF0000)})})})});
  }
};

TEST_F(FramesAndHitTestTest, PostFrameCallbackSeesTheLaidOutKeyedBox) {
  auto key = GlobalKey::make("box");
  std::vector<std::optional<Rect>> seen;
  binding.attachRootWidget(page(key, 20));
  EXPECT_FALSE(key->currentGlobalRect().has_value());  // built, not laid out yet
  binding.addPostFrameCallback([&](MonoTime) { seen.push_back(key->currentGlobalRect()); });
  pumpFrame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], Rect::fromLTWH(10, 20, 50, 40));

  // A callback runs once; one added while a frame runs waits for the next frame.
  binding.attachRootWidget(page(key, 100));
  binding.addPostFrameCallback([&](MonoTime) {
    seen.push_back(key->currentGlobalRect());
    binding.addPostFrameCallback([&](MonoTime) { seen.push_back(std::nullopt); });
  });
  pumpFrame();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], Rect::fromLTWH(10, 100, 50, 40));
  binding.scheduleFrame();
  pumpFrame();
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(FramesAndHitTestTest, FramesRunOnTheSchedulersGridOfVirtualTime) {
  const MonoTime start = clock.now();
  auto key = GlobalKey::make();
  show(Probe::create({.key = key}));
  EXPECT_EQ(binding.scheduler().currentFrameTimeStamp(), start);  // the first frame is due at once
  advance(3ms);
  key->currentState<ProbeState>()->setState();
  executor.runUntilIdle();
  EXPECT_EQ(binding.framesDrawn(), 1u);  // not before the next grid instant
  advance(6ms);
  EXPECT_EQ(binding.framesDrawn(), 1u);
  advance(1ms);
  EXPECT_EQ(binding.framesDrawn(), 2u);
  EXPECT_EQ(binding.scheduler().currentFrameTimeStamp() - start, kFrame);
  EXPECT_EQ(key->currentState<ProbeState>()->builds, 2);
}

TEST_F(FramesAndHitTestTest, NoFramesWhileHiddenAndOneOnReturn) {
  auto key = GlobalKey::make();
  show(Probe::create({.key = key}));
  binding.handleAppLifecycleStateChanged(AppLifecycleState::hidden);
  key->currentState<ProbeState>()->setState();
  advance(100ms);
  EXPECT_EQ(key->currentState<ProbeState>()->builds, 1);
  binding.handleAppLifecycleStateChanged(AppLifecycleState::resumed);
  advance(kFrame);
  EXPECT_EQ(key->currentState<ProbeState>()->builds, 2);
}

TEST_F(FramesAndHitTestTest, HitTestReturnsTheRenderPathInnermostFirst) {
  show(page(nullptr, 20));
  EXPECT_THAT(pathNames({30, 30}), ElementsAre("Swatch", "SizedBox", "Align", "Padding", "RootWidget"));
  // Beside the box nothing but the view takes the hit.
  EXPECT_THAT(pathNames({200, 300}), ElementsAre("RootWidget"));
  // The entries carry view-to-local transforms.
  BoxHitTestResult result;
  binding.renderView()->hitTest(result, {30, 30});
  ASSERT_FALSE(result.path().empty());
  EXPECT_EQ(result.path()[0].transform().mapPoint({30, 30}), Offset(20, 10));
}

TEST_F(FramesAndHitTestTest, FramesArePaintedThroughTheSink) {
  show(page(nullptr, 20));
  ASSERT_FALSE(lastFrame.isNull());
  EXPECT_EQ(lastFrame.size(), QSize(400, 720));
  EXPECT_EQ(QColor(lastFrame.pixel(30, 30)), QColor(255, 0, 0));
  EXPECT_EQ(qAlpha(lastFrame.pixel(200, 300)), 0);
}

TEST_F(FramesAndHitTestTest, ElementTreeAndRenderTreeDescribeThemselves) {
  show(page(ValueKey<int>::make(7), 20));
  const std::string elements = binding.rootElement()->toStringDeep();
  EXPECT_NE(elements.find("SizedBox [ValueKey(7)]"), std::string::npos) << elements;
  const std::string renders = binding.renderView()->toStringDeep();
  EXPECT_NE(renders.find("RenderConstrainedBox <SizedBox>"), std::string::npos) << renders;
  EXPECT_NE(renders.find("RenderPadding <Padding>"), std::string::npos) << renders;
}

}  // namespace
}  // namespace korvel::toolkit::ui::framework_testing
