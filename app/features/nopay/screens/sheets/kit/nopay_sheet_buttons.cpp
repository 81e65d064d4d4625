/*
 * Builds the sheets' three buttons on the toolkit's buildButton(), each as a stateless widget that
 * turns its props into a styled button with a shared label. The primary button decides for itself
 * whether it reacts and how it looks when it doesn't, while the other two pass their action
 * straight on. The filled and outlined ones share corner radius, minimum height and full width, so
 * they line up when stacked.
 */
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"

#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kCorner = 14;

// Wraps to a second line at most and then ends in an ellipsis, so a long translation can't make a
// button grow without limit.
ui::WidgetPtr label(const std::string& text, ui::Color color, ui::FontWeight weight = ui::FontWeight::w700) {
  return ui::Text::create({.data = text,
                           .style = nopaySheetFace(15, color, weight),
                           .textAlign = ui::TextAlign::center,
                           .maxLines = 2,
                           .overflow = ui::TextOverflow::ellipsis});
}

}  // namespace

ui::WidgetPtr NopayPrimaryButton::build(ui::BuildContext& context) const {
  // Busy wins over a present action: the action is dropped while the spinner shows, so a second
  // tap can't run it again. An empty action gives the same faded look but keeps the label.
  const bool reacts = props.onPressed && !props.busy;
  ui::WidgetPtr content =
      props.busy ? ui::CircularProgressIndicator::create({.color = NopaySheetLook::white, .strokeWidth = 2, .size = 18})
                 : label(props.label, NopaySheetLook::white);
  // The toolkit would grey a disabled button out; a busy or action-less one keeps the
  // sheet's accent at 60 % and takes no pointer instead (its action does nothing).
  const ui::Color fill = reacts ? NopaySheetLook::blue : NopaySheetLook::blue.withOpacity(0.6);
  // The caller's key goes to this inner button, beneath the wrappers added below. The minimum
  // height keeps the button from shrinking below 50 when the spinner of 18 takes the label's
  // place.
  ui::WidgetPtr button = ui::buildButton(
      context, ui::ButtonVariant::filled,
      {.key = props.key,
       .onPressed = reacts ? props.onPressed : std::function<void()>([] {}),
       .style = {.backgroundColor = fill, .foregroundColor = NopaySheetLook::white, .cornerRadius = kCorner,
                 .minHeight = kHeight},
       .child = std::move(content)});
  if (!reacts) button = ui::IgnorePointer::create({.child = std::move(button)});
  // The infinite width asks for all the width the parent allows.
  return ui::SizedBox::create({.width = ui::BoxConstraints::kInfinity, .child = std::move(button)});
}

// Hands the action on as it is, so an empty one reaches the toolkit and gets its disabled
// handling, unlike in the primary button. The busy flag is not read here.
ui::WidgetPtr NopayOutlineButton::build(ui::BuildContext& context) const {
  return ui::SizedBox::create(
      {.width = ui::BoxConstraints::kInfinity,
       .child = ui::buildButton(context, ui::ButtonVariant::outlined,
                                {.key = props.key,
                                 .onPressed = props.onPressed,
                                 .style = {.foregroundColor = NopaySheetLook::white,
                                           .borderColor = NopaySheetLook::blue,
                                           .cornerRadius = kCorner,
                                           .minHeight = NopayPrimaryButton::kHeight},
                                 .child = label(props.label, NopaySheetLook::white)})});
}

// Center lets the button keep its own width even where the parent stretches its children, as the
// sheet frame's column does. Height and corners are left to the toolkit.
ui::WidgetPtr NopayQuietButton::build(ui::BuildContext& context) const {
  return ui::Center::create(
      {.child = ui::buildButton(context, ui::ButtonVariant::text,
                                {.key = props.key,
                                 .onPressed = props.onPressed,
                                 .style = {.foregroundColor = NopaySheetLook::mutedBlue},
                                 .child = label(props.label, NopaySheetLook::mutedBlue, ui::FontWeight::w600)})});
}

}  // namespace korvel::app
