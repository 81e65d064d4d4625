/*
 * Builds the two purchase buttons from the same props and the same outer layers: the focus ring,
 * then a full-width box, then the button. Whether onPressed is set decides both if the button
 * reacts and how it is drawn, so the two cannot disagree. Neither keeps state.
 */
#include "app/widgets/checkout/components/store_subscription_buttons.h"

#include <limits>
#include <utility>

#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Shared by the buttons and their focus rings, so that the outline keeps to the button's corners.
constexpr double kRadius = 16;

// Infinite width stands for all the width the parent offers, so these buttons need a parent that
// bounds it, not a plain row.
ui::WidgetPtr fullWidth(ui::WidgetPtr child) {
  return ui::SizedBox::create({.width = std::numeric_limits<double>::infinity(), .child = std::move(child)});
}

}  // namespace

ui::WidgetPtr StoreSubscriptionButton::build(ui::BuildContext& context) const {
  (void)context;
  const bool enabled = static_cast<bool>(props.onPressed);
  // The colours stay the same when disabled, as the opacity below does the dimming. A label longer
  // than two lines is cut, so the button does not keep growing with its text.
  ui::WidgetPtr button = ui::FilledButton::create(
      {
       .onPressed = props.onPressed,
       .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                .foregroundColor = KorvelPalette::white,
                                .cornerRadius = kRadius,
                                .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 10}),
                                .minWidth = 0,
                                .minHeight = kMinHeight},
       .child = ui::Text::create({.data = props.label,
                                  .style = partText(KorvelPalette::white, 16, ui::FontWeight::w700),
                                  .textAlign = ui::TextAlign::center,
                                  .maxLines = 2,
                                  .overflow = ui::TextOverflow::ellipsis})});
  // Opacity sits inside the ring, so it fades the button and its label but not the focus outline.
  return TvFocusRing::create(
      {.borderRadius = kRadius,
       .child = fullWidth(ui::Opacity::create({.opacity = enabled ? 1.0 : 0.5, .child = std::move(button)}))});
}

ui::WidgetPtr StoreSubscriptionSecondaryButton::build(ui::BuildContext& context) const {
  (void)context;
  const bool enabled = static_cast<bool>(props.onPressed);
  // Here the disabled look comes from colours instead of opacity: the label turns to the dim
  // caption colour and the border drops from 0.35 to 0.15. The label has no line limit, so a long
  // one makes the button taller than its minimum.
  const ui::Color color = enabled ? KorvelPalette::white : KorvelPalette::dimCaption;
  return TvFocusRing::create(
      {.borderRadius = kRadius,
       .child = fullWidth(ui::OutlinedButton::create(
           {
            .onPressed = props.onPressed,
            .style = ui::ButtonStyle{.foregroundColor = color,
                                     .borderColor = KorvelPalette::white.withOpacity(enabled ? 0.35 : 0.15),
                                     .cornerRadius = kRadius,
                                     .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 8}),
                                     .minWidth = 0,
                                     .minHeight = kMinHeight},
            .child = ui::Text::create({.data = props.label,
                                       .style = partText(color, 15, ui::FontWeight::w600),
                                       .textAlign = ui::TextAlign::center})}))});
}

}  // namespace korvel::app
