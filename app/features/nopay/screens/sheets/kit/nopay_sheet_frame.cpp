/*
 * Wraps a sheet's body in the shared panel, working out its size from the current MediaQuery on
 * each build. Height limits are fractions of the screen, and the bottom padding grows with the
 * system's insets. Inside, a column stacks the fixed drag handle over the body, which gets the
 * height that remains.
 */
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_frame.h"

#include <algorithm>

#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kSide = 20;
constexpr double kBottom = 20;
constexpr double kCorner = 24;

// Center keeps the bar at its width of 40, which the stretching column would otherwise widen. A
// radius of 2 on a height of 4 rounds the ends fully. With its margins the handle takes 10 + 4 +
// 14 = 28 of the sheet's height.
ui::WidgetPtr handle() {
  return ui::Center::create({.child = ui::Container::create({
      .key = ui::ValueKey<std::string>::make(NopaySheetFrame::kHandleKey),
      .decoration = ui::BoxDecoration{.color = NopaySheetLook::mutedBlue.withOpacity(0.45),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2))},
      .width = 40,
      .height = 4,
      .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.top = 10, .bottom = 14})),
  })});
}

}  // namespace

ui::WidgetPtr NopaySheetFrame::build(ui::BuildContext& context) const {
  const ui::MediaQueryData& media = ui::MediaQuery::of(context);
  const double screen = media.size.height;
  const double maxHeight = screen * (props.tall ? kTallMaxHeight : kMaxHeight);
  // On a screen 800 high a tall sheet ranges from 480 to 688, and a normal one from 0 to 736. The
  // min() keeps the lower limit from passing the upper one if the fractions are changed.
  const double minHeight = props.tall ? std::min(screen * kTallMinHeight, maxHeight) : 0;
  // Takes the larger inset, not the sum, because both are measured from the same screen edge: with
  // 34 of view padding and 300 of view insets the result is 320, not 354.
  const double bottom = kBottom + std::max(media.viewPadding.bottom, media.viewInsets.bottom);

  // A missing body becomes an empty box, so the wrappers below have a child to hold.
  ui::WidgetPtr body = props.body ? props.body : ui::SizedBox::create({});
  // Without the scroll view the body must cope with the limited height itself. The handle stays
  // outside it and doesn't scroll away.
  if (props.scrolls) body = ui::SingleChildScrollView::create({.child = std::move(body)});
  const ui::BorderSide line{.color = NopaySheetLook::border, .width = 1};

  // Equal minimum and maximum width force the panel to the full screen width, whatever the body's
  // own size.
  return ui::ConstrainedBox::create({
      .key = props.key,
      .constraints = ui::BoxConstraints{.minWidth = media.size.width, .maxWidth = media.size.width,
                                        .minHeight = minHeight, .maxHeight = maxHeight},
      .child = ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(kSide, 0, kSide, bottom)),
          .decoration = ui::BoxDecoration{
              .color = NopaySheetLook::surface,
              .border = ui::Border{.top = line, .right = line, .bottom = ui::BorderSide::none(), .left = line},
              .borderRadius = ui::BorderRadiusGeometry(
                  ui::BorderRadius::vertical({.top = ui::Radius::circular(kCorner)}))},
          .child = ui::Column::create({
              .mainAxisSize = ui::MainAxisSize::min,
              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {handle(), ui::Flexible::create({.child = std::move(body)})},
          }),
      }),
  });
}

}  // namespace korvel::app
