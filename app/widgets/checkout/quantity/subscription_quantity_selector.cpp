/*
 * Builds one row from the props alone: the label, a minus button, the current number and a plus
 * button. build first decides for each direction whether a step is allowed and, if so, packs the
 * next value and the caller's handler into a closure. stepButton takes an empty closure as the
 * sign to look disabled, so permission and appearance come from the same object.
 */
#include "app/widgets/checkout/quantity/subscription_quantity_selector.h"

#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// A 32 by 32 square with the icon: in the accent colour with a handler, dimmed without one.
ui::WidgetPtr stepButton(const char* name, ui::IconData icon, std::function<void()> onPressed) {
  // Read before onPressed is moved into the props below: a moved-from std::function has an
  // unspecified state, so the colours can't be chosen by testing it afterwards.
  const bool enabled = static_cast<bool>(onPressed);
  return ui::IconButton::create({.key = ui::ValueKey<std::string>::make(name),
                                 .icon = icon,
                                 .onPressed = std::move(onPressed),
                                 .iconSize = 20,
                                 .size = SubscriptionQuantitySelector::kStepSize,
                                 .color = enabled ? KorvelPalette::white : KorvelPalette::dimCaption.withOpacity(0.5),
                                 .backgroundColor = KorvelPalette::accent.withOpacity(enabled ? 0.22 : 0.06)});
}

}  // namespace

ui::WidgetPtr SubscriptionQuantitySelector::build(ui::BuildContext& context) const {
  const SubscriptionQuantitySelectorProps& p = props;
  // A label from the caller is shown as given; the translation is looked up only when there is
  // none.
  const std::string label = p.label ? *p.label : ui::Localizations::of(context).tr("subscription_quantity_label");
  std::function<void()> minus;
  // The next value is fixed when the row is built, not when the button is pressed: at value 3 each
  // press hands over 2 until the caller rebuilds the row. The closure copies the handler, so it
  // doesn't depend on this widget's lifetime.
  if (p.minimum < p.value && p.onChanged) minus = [changed = p.onChanged, next = p.value - 1] { changed(next); };
  std::function<void()> plus;
  // The bound test also keeps the addition from overflowing, since value is below maximum. A value
  // outside the range isn't clamped: 7 in 1..5 has no plus, and its minus hands over 6.
  if (p.value < p.maximum && p.onChanged) plus = [changed = p.onChanged, next = p.value + 1] { changed(next); };
  const std::string family(KorvelPalette::kFontFamily);
  // Expanded gives the label the width left over, and the 40-wide box keeps the buttons in place
  // when the number goes from 9 to 10.
  return ui::Container::create(
      {.key = p.key,
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 8})),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Row::create(
           {.children = {ui::Expanded::create({.child = ui::Text::create(
                                                   {.data = label,
                                                    .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                           .fontFamily = family,
                                                                           .fontSize = 14}})}),
                         stepButton(kMinusKey, AppIcons::remove, std::move(minus)),
                         ui::SizedBox::create(
                             {.width = 40,
                              .child = ui::Text::create({.key = ui::ValueKey<std::string>::make(kValueKey),
                                                         .data = std::to_string(p.value),
                                                         .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                                .fontFamily = family,
                                                                                .fontSize = 16,
                                                                                .fontWeight = ui::FontWeight::w600},
                                                         .textAlign = ui::TextAlign::center})}),
                         stepButton(kPlusKey, ui::Icons::add, std::move(plus))}})});
}

}  // namespace korvel::app
