// The semantics tree as built from render objects directly: merging keeps the first state
// and action and joins labels, an excluding root hides everything, rects are global.

#include "platform/toolkit/ui/rendering/semantics/semantics_node.h"

#include <gtest/gtest.h>

#include "platform/toolkit/ui/rendering/layout/multi_child/render_flex.h"
#include "platform/toolkit/ui/rendering/semantics/semantics_annotations.h"
#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using layout_testing::leaf;

std::shared_ptr<RenderSemanticsAnnotations> annotated(SemanticsConfiguration config, double w, double h) {
  auto box = std::make_shared<RenderSemanticsAnnotations>(std::move(config));
  box->setChild(leaf(w, h));
  return box;
}

TEST(SemanticsNodeTest, MergingKeepsTheFirstStateAndActionAndJoinsLabels) {
  int first = 0;
  int second = 0;
  SemanticsConfiguration merge;
  merge.isMergingSemanticsOfDescendants = true;
  auto root = std::make_shared<RenderSemanticsAnnotations>(merge);
  auto row = std::make_shared<RenderFlex>();
  row->add(annotated({.label = "Wi-Fi", .isToggled = false, .onTap = [&] { ++first; }}, 50, 20));
  row->add(annotated({.label = "on", .isButton = true, .isToggled = true, .onTap = [&] { ++second; }}, 30.5, 20));
  root->setChild(row);
  root->layout(BoxConstraints::loose({200, 100}), true);

  const SemanticsNode tree = buildSemanticsTree(*root);
  EXPECT_TRUE(tree.children.empty());
  EXPECT_EQ(tree.config.label, "Wi-Fi on");
  EXPECT_TRUE(tree.config.isButton);
  EXPECT_EQ(tree.config.isToggled, std::optional<bool>(false));
  tree.config.onTap();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(tree.describe(), "#0 button off \"Wi-Fi on\" [tap] (0,0 200x20)");
}

TEST(SemanticsNodeTest, UnmergedChildrenGetGlobalRectsAndIdsInTreeOrder) {
  auto root = std::make_shared<RenderFlex>();
  root->add(annotated({.label = "a"}, 40, 10));
  root->add(annotated({.label = "b", .isLiveRegion = true}, 12.5, 10));
  root->layout(BoxConstraints::loose({200, 100}), true);
  const SemanticsNode tree = buildSemanticsTree(*root);
  ASSERT_EQ(tree.children.size(), 2u);
  EXPECT_EQ(tree.findByLabel("b")->id, 2);
  EXPECT_EQ(tree.findById(2)->rect, Rect::fromLTWH(40, 0, 12.5, 10));
  EXPECT_EQ(tree.findById(2)->describe(), "#2 liveRegion \"b\" (40,0 12.5x10)");
  EXPECT_EQ(tree.findByLabel("c"), nullptr);

  SemanticsConfiguration exclude;
  exclude.excludesDescendants = true;
  auto hiding = std::make_shared<RenderSemanticsAnnotations>(exclude);
  auto inner = std::make_shared<RenderFlex>();
  inner->add(annotated({.label = "a"}, 40, 10));
  hiding->setChild(inner);
  hiding->layout(BoxConstraints::loose({200, 100}), true);
  EXPECT_TRUE(buildSemanticsTree(*hiding).children.empty());
}

}  // namespace
}  // namespace korvel::toolkit::ui
