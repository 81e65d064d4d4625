/*
 * Builds the two kinds of button for the trial widgets, a filled main action and an outlined
 * alternative. Both turn the given key string into a ValueKey on the button itself, so callers and
 * tests can find it, and both pass the press callback through unchanged.
 */
#include "app/widgets/checkout/trial/trial_buttons.h"

#include <limits>
#include <utility>

#include "app/widgets/checkout/components/store_subscription_buttons.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Delegates to the store subscription button, so a change to that widget's look also changes the
// trial's main action.
ui::WidgetPtr trialPrimaryButton(const std::string& key, std::string label, std::function<void()> onPressed) {
  return StoreSubscriptionButton::create(
      {.key = ui::ValueKey<std::string>::make(key), .label = std::move(label), .onPressed = std::move(onPressed)});
}

// `textColor` is applied twice, as the button's foreground and in the label's own style, so both
// have to change together. A long label wraps to two lines and is then cut with an ellipsis.
ui::WidgetPtr trialOutlinedChoice(const std::string& key, std::string label, std::function<void()> onPressed,
                                  ui::Color textColor, ui::Color borderColor) {
  // The ring's radius equals the button's cornerRadius of 14, so the focus outline follows the
  // border; change both together. The infinite width makes the button fill its parent, which
  // therefore has to limit the width.
  return TvFocusRing::create(
      {.borderRadius = 14,
       .child = ui::SizedBox::create(
           {.width = std::numeric_limits<double>::infinity(),
            .child = ui::OutlinedButton::create(
                {.key = ui::ValueKey<std::string>::make(key),
                 .onPressed = std::move(onPressed),
                 .style = ui::ButtonStyle{.foregroundColor = textColor,
                                          .borderColor = borderColor,
                                          .cornerRadius = 14,
                                          .minWidth = 0,
                                          .minHeight = kTrialChoiceMinHeight},
                 .child = ui::Text::create({.data = std::move(label),
                                            .style = partText(textColor, 15, ui::FontWeight::w600),
                                            .textAlign = ui::TextAlign::center,
                                            .maxLines = 2,
                                            .overflow = ui::TextOverflow::ellipsis})})})});
}

}  // namespace korvel::app
