// Layout of the single-child widgets: for given incoming constraints and reading direction,
// the size of the widget's box and the rectangle its child gets.

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/layout/single_child/render_aspect_ratio.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/aspect_ratio.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fractionally_sized_box.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/layout/single_child/limited_box.h"
#include "platform/toolkit/ui/widgets/visibility/offstage.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/framework/tests/framework_harness.h"

namespace korvel::toolkit::ui::framework_testing {
namespace {

// Lays its child out with fixed constraints at (0, 0), whatever it gets itself.
class RenderWithConstraints final : public RenderProxyBox {
 public:
  explicit RenderWithConstraints(BoxConstraints c) : _c(c) {}

 protected:
  void performLayout() override {
    if (child() != nullptr) child()->layout(_c, true);
    setSize(constraints().biggest());
  }

 private:
  BoxConstraints _c;
};

struct WithConstraintsProps {
  KeyRef key;
  BoxConstraints constraints;
  WidgetPtr child;
};

class WithConstraints final : public PropsWidget<WithConstraints, SingleChildRenderObjectWidget, WithConstraintsProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext&) const override {
    return std::make_shared<RenderWithConstraints>(props.constraints);
  }
};

struct LayoutCase {
  const char* name;
  BoxConstraints incoming;
  TextDirection direction;
  // Makes the widget under test with the outer key on it and the inner key on its child.
  std::function<WidgetPtr(KeyRef outer, KeyRef inner)> make;
  Size expectedSize;
  Rect expectedChild;
};

WidgetPtr swatch(KeyRef key, std::optional<Size> size = std::nullopt) {
  return Swatch::create({.key = std::move(key), .size = size});
}

const std::vector<LayoutCase>& layoutCases() {
  static const std::vector<LayoutCase> cases = {
      {"padding_tight", BoxConstraints::tight({100, 50}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return Padding::create({.key = o, .padding = EdgeInsets::all(8), .child = swatch(i)}); },
       {100, 50}, Rect::fromLTWH(8, 8, 84, 34)},
      {"padding_loose_wraps_child", BoxConstraints::loose({200, 200}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) {
         return Padding::create({.key = o, .padding = EdgeInsets::fromLTRB(8, 4, 2, 6), .child = swatch(i, Size(20, 20))});
       },
       {30, 30}, Rect::fromLTWH(8, 4, 20, 20)},
      {"padding_start_ltr", BoxConstraints::tight({100, 50}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) {
         return Padding::create({.key = o, .padding = EdgeInsetsDirectional{10, 0, 0, 0}, .child = swatch(i)});
       },
       {100, 50}, Rect::fromLTWH(10, 0, 90, 50)},
      {"padding_start_rtl_mirrors", BoxConstraints::tight({100, 50}), TextDirection::rtl,
       [](KeyRef o, KeyRef i) {
         return Padding::create({.key = o, .padding = EdgeInsetsDirectional{10, 0, 0, 0}, .child = swatch(i)});
       },
       {100, 50}, Rect::fromLTWH(0, 0, 90, 50)},
      {"align_bottom_right", BoxConstraints::tight({100, 100}), TextDirection::rtl,
       [](KeyRef o, KeyRef i) {
         return Align::create({.key = o, .alignment = Alignment::bottomRight, .child = swatch(i, Size(20, 20))});
       },
       {100, 100}, Rect::fromLTWH(80, 80, 20, 20)},
      {"align_center_start_ltr", BoxConstraints::tight({100, 100}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) {
         return Align::create({.key = o, .alignment = AlignmentDirectional::centerStart, .child = swatch(i, Size(20, 20))});
       },
       {100, 100}, Rect::fromLTWH(0, 40, 20, 20)},
      {"align_center_start_rtl_mirrors", BoxConstraints::tight({100, 100}), TextDirection::rtl,
       [](KeyRef o, KeyRef i) {
         return Align::create({.key = o, .alignment = AlignmentDirectional::centerStart, .child = swatch(i, Size(20, 20))});
       },
       {100, 100}, Rect::fromLTWH(80, 40, 20, 20)},
      {"align_size_factors", BoxConstraints::loose({400, 400}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) {
         return Align::create({.key = o, .widthFactor = 2.0, .heightFactor = 1.5, .child = swatch(i, Size(20, 20))});
       },
       {40, 30}, Rect::fromLTWH(10, 5, 20, 20)},
      {"center_fills_bounded", BoxConstraints::loose({200, 100}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return Center::create({.key = o, .child = swatch(i, Size(20, 20))}); }, {200, 100},
       Rect::fromLTWH(90, 40, 20, 20)},
      {"center_shrinks_unbounded", BoxConstraints{}, TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return Center::create({.key = o, .child = swatch(i, Size(20, 20))}); }, {20, 20},
       Rect::fromLTWH(0, 0, 20, 20)},
      {"sized_box_in_loose", BoxConstraints::loose({400, 400}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return SizedBox::create({.key = o, .width = 50, .height = 30, .child = swatch(i)}); },
       {50, 30}, Rect::fromLTWH(0, 0, 50, 30)},
      {"sized_box_tight_wins", BoxConstraints::tight({100, 100}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return SizedBox::create({.key = o, .width = 50, .child = swatch(i)}); }, {100, 100},
       Rect::fromLTWH(0, 0, 100, 100)},
      {"sized_box_one_side", BoxConstraints::loose({400, 400}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return SizedBox::create({.key = o, .height = 30, .child = swatch(i, Size(20, 5))}); },
       {20, 30}, Rect::fromLTWH(0, 0, 20, 30)},
      {"sized_box_expand", BoxConstraints::loose({200, 300}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return SizedBox::expand(swatch(i, Size(1, 1)), o); }, {200, 300},
       Rect::fromLTWH(0, 0, 200, 300)},
      {"constrained_box_min_and_max", BoxConstraints::loose({200, 200}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) {
         return ConstrainedBox::create(
             {.key = o, .constraints = {.maxWidth = 60, .minHeight = 48}, .child = swatch(i, Size(100, 10))});
       },
       {60, 48}, Rect::fromLTWH(0, 0, 60, 48)},
      {"fractional_in_loose", BoxConstraints::loose({200, 400}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) {
         return FractionallySizedBox::create({.key = o, .widthFactor = 0.5, .heightFactor = 0.25, .child = swatch(i)});
       },
       {100, 100}, Rect::fromLTWH(0, 0, 100, 100)},
      {"fractional_in_tight_is_centred", BoxConstraints::tight({200, 400}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) {
         return FractionallySizedBox::create({.key = o, .widthFactor = 0.5, .heightFactor = 0.25, .child = swatch(i)});
       },
       {200, 400}, Rect::fromLTWH(50, 150, 100, 100)},
      {"fractional_start_rtl", BoxConstraints::tight({200, 100}), TextDirection::rtl,
       [](KeyRef o, KeyRef i) {
         return FractionallySizedBox::create(
             {.key = o, .alignment = AlignmentDirectional::topStart, .widthFactor = 0.25, .child = swatch(i)});
       },
       {200, 100}, Rect::fromLTWH(150, 0, 50, 100)},
      {"limited_box_unbounded_height", BoxConstraints{.maxWidth = 200}, TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return LimitedBox::create({.key = o, .maxHeight = 100, .child = swatch(i)}); },
       {200, 100}, Rect::fromLTWH(0, 0, 200, 100)},
      {"limited_box_bounded_passes", BoxConstraints::loose({200, 300}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return LimitedBox::create({.key = o, .maxHeight = 100, .child = swatch(i)}); },
       {200, 300}, Rect::fromLTWH(0, 0, 200, 300)},
      {"aspect_ratio_width_first", BoxConstraints::loose({200, 400}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return AspectRatio::create({.key = o, .aspectRatio = 2, .child = swatch(i)}); },
       {200, 100}, Rect::fromLTWH(0, 0, 200, 100)},
      {"aspect_ratio_height_caps", BoxConstraints::loose({400, 100}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return AspectRatio::create({.key = o, .aspectRatio = 2, .child = swatch(i)}); },
       {200, 100}, Rect::fromLTWH(0, 0, 200, 100)},
      {"aspect_ratio_unbounded_width", BoxConstraints{.maxHeight = 50}, TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return AspectRatio::create({.key = o, .aspectRatio = 3, .child = swatch(i)}); },
       {150, 50}, Rect::fromLTWH(0, 0, 150, 50)},
      {"offstage_takes_no_room", BoxConstraints::loose({200, 200}), TextDirection::ltr,
       [](KeyRef o, KeyRef i) { return Offstage::create({.key = o, .child = swatch(i, Size(20, 20))}); }, {0, 0},
       Rect::fromLTWH(0, 0, 20, 20)},
  };
  return cases;
}

class SingleChildLayoutTest : public FrameworkTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SingleChildLayoutTest, SizesAndPlacesTheChild) {
  const LayoutCase& c = GetParam();
  auto outer = GlobalKey::make("outer");
  auto inner = GlobalKey::make("inner");
  show(Directionality::create({.textDirection = c.direction,
                               .child = WithConstraints::create({.constraints = c.incoming, .child = c.make(outer, inner)})}));
  ASSERT_TRUE(unhandled.empty()) << unhandled.front();
  ASSERT_NE(outer->currentRenderBox(), nullptr);
  EXPECT_EQ(outer->currentRenderBox()->size(), c.expectedSize);
  EXPECT_EQ(inner->currentGlobalRect(), c.expectedChild);
}

INSTANTIATE_TEST_SUITE_P(Widgets, SingleChildLayoutTest, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SingleChildLayoutTest, ChangingDirectionMirrorsAgain) {
  auto inner = GlobalKey::make();
  auto page = [&](TextDirection d) {
    return Directionality::create(
        {.textDirection = d,
         .child = Padding::create({.padding = EdgeInsetsDirectional{24, 0, 4, 0}, .child = swatch(inner)})});
  };
  show(page(TextDirection::ltr));
  EXPECT_EQ(inner->currentGlobalRect(), Rect::fromLTRB(24, 0, 396, 720));
  show(page(TextDirection::rtl));
  EXPECT_EQ(inner->currentGlobalRect(), Rect::fromLTRB(4, 0, 376, 720));
}

TEST_F(SingleChildLayoutTest, NegativePaddingAndBadRatiosAreRejected) {
  EXPECT_THROW(RenderPadding(EdgeInsets::all(-1)), std::invalid_argument);
  EXPECT_THROW(RenderAspectRatio(0), std::invalid_argument);
  EXPECT_THROW(RenderAspectRatio(std::numeric_limits<double>::infinity()), std::invalid_argument);
}

}  // namespace
}  // namespace korvel::toolkit::ui::framework_testing
