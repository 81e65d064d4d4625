// LayoutBuilder, SafeArea, Visibility, Builder and KeyedSubtree.

#include <gmock/gmock.h>

#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/framework/tests/framework_harness.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"
#include "platform/toolkit/ui/widgets/visibility/visibility.h"

namespace korvel::toolkit::ui::framework_testing {
namespace {

using ::testing::ElementsAre;

class BasicWidgetsTest : public FrameworkTest {};

TEST_F(BasicWidgetsTest, LayoutBuilderBuildsFromTheConstraintsItGets) {
  std::vector<BoxConstraints> seen;
  auto key = GlobalKey::make();
  auto page = [&](double padding) {
    return Padding::create({.padding = EdgeInsets::all(padding), .child = LayoutBuilder::create({.builder = [&, key](BuildContext&, const BoxConstraints& c) -> WidgetPtr {
                              seen.push_back(c);
                              // Wide and narrow layouts differ in height.
                              return SizedBox::create({.key = key, .height = c.maxWidth > 300 ? 100.0 : 50.0});
                            }})});
  };
  show(page(10));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], BoxConstraints::tight({380, 700}));
  EXPECT_EQ(key->currentGlobalRect(), Rect::fromLTWH(10, 10, 380, 700));  // tight wins over the height

  show(page(60));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].maxWidth, 280);
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(BasicWidgetsTest, LayoutBuilderRebuildsWhenADependencyChanges) {
  std::vector<double> widths;
  show(LayoutBuilder::create({.builder = [&](BuildContext& c, const BoxConstraints&) -> WidgetPtr {
    widths.push_back(MediaQuery::sizeOf(c).width);
    return Swatch::create({});
  }}));
  MediaQueryData data = binding.viewData();
  data.size = {500, 720};
  binding.handleMetricsChanged(data);
  pumpFrame();
  EXPECT_THAT(widths, ElementsAre(400, 500));
}

TEST_F(BasicWidgetsTest, SafeAreaPadsClearOfSystemUiAndConsumesThePadding) {
  MediaQueryData data = binding.viewData();
  data.padding = EdgeInsets::fromLTRB(0, 24, 0, 34);
  data.viewPadding = data.padding;
  binding.handleMetricsChanged(data);
  auto key = GlobalKey::make();
  EdgeInsets innerPadding = EdgeInsets::all(-1);
  show(SafeArea::create({.bottom = false,
                         .minimum = EdgeInsets::only({.left = 8}),
                         .child = Builder::create({.key = key, .builder = [&](BuildContext& c) -> WidgetPtr {
                           innerPadding = MediaQuery::paddingOf(c);
                           return Swatch::create({});
                         }})}));
  EXPECT_EQ(key->currentGlobalRect(), Rect::fromLTRB(8, 24, 400, 720));
  EXPECT_EQ(innerPadding, EdgeInsets::fromLTRB(0, 0, 0, 34));  // the bottom was not kept clear
}

TEST_F(BasicWidgetsTest, VisibilityWithoutMaintainStateDropsTheSubtree) {
  auto log = std::make_shared<Log>();
  auto page = [&](bool visible) { return Visibility::create({.visible = visible, .child = Probe::create({.label = "v", .log = log})}); };
  show(page(true));
  show(page(false));
  EXPECT_THAT(*log, ElementsAre("v:initState", "v:didChangeDependencies", "v:build", "v:deactivate", "v:dispose"));
  // The empty replacement takes no hits.
  EXPECT_THAT(pathNames({5, 5}), ElementsAre("RootWidget"));
  EXPECT_EQ(findElementOf<Probe>(), nullptr);
}

TEST_F(BasicWidgetsTest, VisibilityMaintainingStateKeepsItOffstageWithTickersOff) {
  auto log = std::make_shared<Log>();
  std::vector<bool> tickers;
  auto key = GlobalKey::make();
  auto page = [&](bool visible) {
    return Visibility::create({.visible = visible,
                               .maintainState = true,
                               .child = Probe::create({.key = key, .label = "v", .log = log, .builder = [&](BuildContext& c) -> WidgetPtr {
                                 tickers.push_back(TickerMode::of(c));
                                 return Swatch::create({});
                               }})});
  };
  show(page(true));
  const int identity = key->currentState<ProbeState>()->identity;
  EXPECT_THAT(pathNames({5, 5}), ElementsAre("Swatch", "Offstage", "RootWidget"));

  show(page(false));
  EXPECT_EQ(key->currentState<ProbeState>()->identity, identity);
  EXPECT_THAT(pathNames({5, 5}), ElementsAre("RootWidget"));
  // Still laid out, at the full size, though it takes no room and paints nothing.
  EXPECT_EQ(key->currentContext()->size(), Size(400, 720));
  auto* box = key->currentRenderBox();
  EXPECT_FALSE(box->parent()->paintsChild(*box));

  show(page(true));
  EXPECT_EQ(key->currentState<ProbeState>()->identity, identity);
  EXPECT_THAT(tickers, ElementsAre(true, false, true));
  EXPECT_EQ(std::count(log->begin(), log->end(), "v:initState"), 1);
}

TEST_F(BasicWidgetsTest, KeyedSubtreeGivesChildrenIdentity) {
  const auto wrapped = KeyedSubtree::wrap(Swatch::create({}), 3);
  EXPECT_TRUE(keysEqual(wrapped->key(), ValueKey<int>::make(3)));
  const auto own = KeyedSubtree::wrap(Swatch::create({.key = ValueKey<std::string>::make("a")}), 3);
  EXPECT_TRUE(keysEqual(own->key(), ValueKey<std::string>::make("a")));
}

}  // namespace
}  // namespace korvel::toolkit::ui::framework_testing
