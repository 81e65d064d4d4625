// Element and State lifecycle: the order of the state's calls, setState scheduling a frame
// that rebuilds only the dirty subtree, and misuse after dispose.

#include <gmock/gmock.h>

#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/tests/framework_harness.h"

namespace korvel::toolkit::ui::framework_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class ElementLifecycleTest : public FrameworkTest {};

TEST_F(ElementLifecycleTest, StateCallsComeInLifecycleOrder) {
  auto log = std::make_shared<Log>();
  show(Probe::create({.label = "p", .log = log, .version = 1}));
  EXPECT_THAT(*log, ElementsAre("p:initState", "p:didChangeDependencies", "p:build"));

  log->clear();
  show(Probe::create({.label = "p", .log = log, .version = 2}));
  EXPECT_THAT(*log, ElementsAre("p:didUpdateWidget(1)", "p:build"));

  // Replaced by a widget of another type: deactivated now, disposed at the end of the frame.
  log->clear();
  binding.attachRootWidget(Swatch::create({}));
  EXPECT_THAT(*log, ElementsAre("p:deactivate"));
  pumpFrame();
  EXPECT_THAT(*log, ElementsAre("p:deactivate", "p:dispose"));
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(ElementLifecycleTest, ChildrenAreDisposedBeforeTheirParent) {
  auto log = std::make_shared<Log>();
  show(Probe::create({.label = "outer", .log = log, .builder = [log](BuildContext&) -> WidgetPtr {
                        return Probe::create({.label = "inner", .log = log});
                      }}));
  log->clear();
  show(Swatch::create({}));
  EXPECT_THAT(*log, ElementsAre("outer:deactivate", "inner:deactivate", "inner:dispose", "outer:dispose"));
}

TEST_F(ElementLifecycleTest, SetStateSchedulesAFrameThatRebuildsOnlyTheDirtySubtree) {
  auto log = std::make_shared<Log>();
  auto outerKey = GlobalKey::make("outer");
  auto innerKey = GlobalKey::make("inner");
  auto siblingKey = GlobalKey::make("sibling");
  show(Probe::create({.key = outerKey, .label = "outer", .log = log, .builder = [=](BuildContext&) -> WidgetPtr {
                        return TestColumn::create(
                            {.children = {Probe::create({.key = innerKey, .label = "inner", .log = log}),
                                          Probe::create({.key = siblingKey, .label = "sibling", .log = log})}});
                      }}));
  const auto framesBefore = binding.framesDrawn();
  EXPECT_FALSE(binding.scheduler().hasScheduledFrame());

  log->clear();
  int counter = 0;
  innerKey->currentState<ProbeState>()->setState([&] { ++counter; });
  EXPECT_EQ(counter, 1);  // runs at once
  EXPECT_TRUE(log->empty());  // the rebuild waits for the frame
  EXPECT_TRUE(binding.scheduler().hasScheduledFrame());

  ASSERT_TRUE(pumpFrame());
  EXPECT_EQ(binding.framesDrawn(), framesBefore + 1);
  EXPECT_THAT(*log, ElementsAre("inner:build"));

  // Several setStates before a frame make one rebuild each, in one frame.
  log->clear();
  siblingKey->currentState<ProbeState>()->setState();
  innerKey->currentState<ProbeState>()->setState();
  siblingKey->currentState<ProbeState>()->setState();
  ASSERT_TRUE(pumpFrame());
  EXPECT_THAT(*log, UnorderedElementsAre("inner:build", "sibling:build"));
  EXPECT_FALSE(pumpFrame());  // nothing more to draw
}

TEST_F(ElementLifecycleTest, AParentRebuiltWithTheSameChildWidgetLeavesTheChildAlone) {
  auto log = std::make_shared<Log>();
  auto outerKey = GlobalKey::make();
  WidgetPtr fixedChild = Probe::create({.label = "child", .log = log});
  show(Probe::create({.key = outerKey, .label = "outer", .log = log, .builder = [=](BuildContext&) { return fixedChild; }}));
  log->clear();
  outerKey->currentState<ProbeState>()->setState();
  pumpFrame();
  EXPECT_THAT(*log, ElementsAre("outer:build"));
}

TEST_F(ElementLifecycleTest, SetStateAfterDisposeThrowsAndMountedTurnsFalse) {
  auto key = GlobalKey::make();
  show(Probe::create({.key = key}));
  std::shared_ptr<StateBase> state = key->currentState<ProbeState>()->shared_from_this();
  EXPECT_TRUE(state->mounted());
  show(Swatch::create({}));
  EXPECT_FALSE(state->mounted());
  EXPECT_EQ(key->currentElement(), nullptr);
  EXPECT_THROW(state->setState(), std::logic_error);
  EXPECT_THROW(state->context(), std::logic_error);
}

TEST_F(ElementLifecycleTest, AFailingBuildIsReportedAndShownAsAnEmptyBox) {
  show(Padding::create({.padding = EdgeInsets::all(4),
                        .child = Builder::create({.builder = [](BuildContext&) -> WidgetPtr {
                          throw std::runtime_error("broken");
                        }})}));
  ASSERT_EQ(unhandled.size(), 1u);
  EXPECT_NE(unhandled[0].find("broken"), std::string::npos);
  EXPECT_EQ(binding.renderView()->child()->size(), Size(400, 720));
}

}  // namespace
}  // namespace korvel::toolkit::ui::framework_testing
