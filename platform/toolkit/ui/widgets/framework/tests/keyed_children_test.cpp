// Reconciliation of children: keyed children keep their state when they move, unkeyed ones
// are matched by position, and GlobalKeys find their element and carry it to a new parent.

#include <gmock/gmock.h>

#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/tests/framework_harness.h"

namespace korvel::toolkit::ui::framework_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class KeyedChildrenTest : public FrameworkTest {
 protected:
  // The column's children's state identities, in order, and the render children in order.
  std::vector<int> stateIdentities() {
    std::vector<int> ids;
    auto* column = columnElement();
    for (auto& child : column->children()) ids.push_back(static_cast<ProbeState*>(child->stateBase())->identity);
    return ids;
  }
  MultiChildRenderObjectElement* columnElement() {
    MultiChildRenderObjectElement* found = nullptr;
    std::function<void(Element&)> find = [&](Element& e) {
      if (found == nullptr) found = dynamic_cast<MultiChildRenderObjectElement*>(&e);
      if (found == nullptr) e.visitChildren(find);
    };
    find(*binding.rootElement());
    return found;
  }
  std::vector<double> swatchHeightsInRenderOrder() {
    std::vector<double> heights;
    auto* column = static_cast<RenderBoxContainer*>(&columnElement()->renderObject());
    for (auto& child : column->children()) heights.push_back(child->size().height);
    return heights;
  }
  static WidgetPtr column(const std::vector<int>& ids, bool keyed) {
    WidgetList children;
    for (int id : ids) {
      children.push_back(Probe::create({.key = keyed ? ValueKey<int>::make(id) : nullptr,
                                        .label = std::to_string(id),
                                        .builder = [id](BuildContext&) -> WidgetPtr {
                                          return Swatch::create({.size = Size(10, double(id))});
                                        }}));
    }
    return TestColumn::create({.children = std::move(children)});
  }
};

TEST_F(KeyedChildrenTest, ValueKeysKeepStateAcrossReorderInsertAndRemove) {
  show(column({1, 2, 3, 4}, true));
  const std::vector<int> ids = stateIdentities();

  show(column({4, 2, 1, 3}, true));
  EXPECT_THAT(stateIdentities(), ElementsAre(ids[3], ids[1], ids[0], ids[2]));
  EXPECT_THAT(swatchHeightsInRenderOrder(), ElementsAre(4, 2, 1, 3));

  show(column({2, 5, 3}, true));  // 1 and 4 go, 5 is new
  const std::vector<int> now = stateIdentities();
  EXPECT_EQ(now[0], ids[1]);
  EXPECT_EQ(now[2], ids[2]);
  EXPECT_GT(now[1], ids[3]);  // a fresh state
  EXPECT_THAT(swatchHeightsInRenderOrder(), ElementsAre(2, 5, 3));
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(KeyedChildrenTest, UnkeyedChildrenAreMatchedByPosition) {
  show(column({1, 2, 3}, false));
  const std::vector<int> ids = stateIdentities();
  show(column({3, 2, 1}, false));
  // Same types at the same places: the states stay where they were, with new widgets.
  EXPECT_THAT(stateIdentities(), ElementsAreArray(ids));
  EXPECT_THAT(swatchHeightsInRenderOrder(), ElementsAre(3, 2, 1));
}

TEST_F(KeyedChildrenTest, GlobalKeyGivesTheElementStateAndLaidOutBox) {
  auto key = GlobalKey::make("probe");
  show(Padding::create({.padding = EdgeInsets::only({.left = 30, .top = 20}),
                        .child = Probe::create({.key = key, .label = "probe"})}));
  ASSERT_NE(key->currentElement(), nullptr);
  EXPECT_EQ(key->currentWidget()->typeName(), "Probe");
  ASSERT_NE(key->currentState<ProbeState>(), nullptr);
  EXPECT_EQ(key->currentState<ProbeState>()->widget().props.label, "probe");
  EXPECT_EQ(key->currentContext()->size(), Size(370, 700));
  EXPECT_EQ(key->currentGlobalRect(), Rect::fromLTWH(30, 20, 370, 700));
  EXPECT_EQ(key->describe(), "GlobalKey(probe)");
}

TEST_F(KeyedChildrenTest, GlobalKeyCarriesStateToANewParentInOneFrame) {
  auto log = std::make_shared<Log>();
  auto key = GlobalKey::make("moving");
  auto moving = [&] { return Probe::create({.key = key, .label = "m", .log = log}); };
  show(TestColumn::create({.children = {Padding::create({.padding = EdgeInsets::all(1), .child = moving()}),
                                        Swatch::create({.size = Size(5, 5)})}}));
  const int identity = key->currentState<ProbeState>()->identity;
  log->clear();

  // From the first child's padding to a new padding in second place.
  show(TestColumn::create({.children = {Swatch::create({.size = Size(5, 5)}),
                                        Padding::create({.padding = EdgeInsets::all(3), .child = moving()})}}));
  EXPECT_EQ(key->currentState<ProbeState>()->identity, identity);
  EXPECT_THAT(*log, ElementsAre("m:deactivate", "m:activate", "m:didUpdateWidget(0)", "m:build"));
  ASSERT_TRUE(key->currentGlobalRect().has_value());
  EXPECT_EQ(key->currentGlobalRect()->top, 5 + 3);
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(KeyedChildrenTest, GlobalKeyMovesBetweenSubtreesRebuiltSeparately) {
  // Two holders; the keyed probe is shown by whichever holder's flag says so. Each holder
  // rebuilds on its own setState, so the move happens across two dirty subtrees.
  auto key = GlobalKey::make("moving");
  auto first = GlobalKey::make("first");
  auto second = GlobalKey::make("second");
  bool inFirst = true;
  auto holder = [&](GlobalKeyRef self, bool shows) {
    return Probe::create({.key = self, .builder = [&, shows](BuildContext&) -> WidgetPtr {
                            const bool show = shows ? inFirst : !inFirst;
                            return show ? WidgetPtr(Probe::create({.key = key, .label = "m"})) : Swatch::create({.size = Size(10, 10)});
                          }});
  };
  show(TestColumn::create({.children = {holder(first, true), holder(second, false)}}));
  const int identity = key->currentState<ProbeState>()->identity;

  inFirst = false;
  // The new place builds first: it takes the element from the old place, which has not
  // rebuilt yet.
  second->currentState<ProbeState>()->setState();
  pumpFrame();
  EXPECT_EQ(key->currentState<ProbeState>()->identity, identity);
  first->currentState<ProbeState>()->setState();
  pumpFrame();
  EXPECT_EQ(key->currentState<ProbeState>()->identity, identity);
  EXPECT_TRUE(key->currentElement()->active());
  ASSERT_TRUE(key->currentGlobalRect().has_value());
  EXPECT_EQ(key->currentGlobalRect()->top, 10);  // below the first holder's swatch (10 high)
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::toolkit::ui::framework_testing
