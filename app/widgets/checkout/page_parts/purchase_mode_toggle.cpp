/*
 * Draws a framed row of two tabs, both made by one helper that turns a selected and a locked flag
 * into colours, weight, lock icon and opacity. The toggle holds no state: a tap only runs the
 * caller's callback, and the selection moves when the caller rebuilds it with another value of
 * recurring.
 */
#include "app/widgets/checkout/page_parts/purchase_mode_toggle.h"

#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Builds one tab. The two flags are independent here; the caller makes sure that a locked tab is
// not also passed as selected.
ui::WidgetPtr tab(const std::string& key, const std::string& label, bool selected, bool locked,
                  std::function<void()> onTap) {
  // The label is flexible, so in a narrow tab it is cut with an ellipsis while the lock after it
  // keeps its full width.
  ui::WidgetList content{ui::Flexible::create(
      {.child = ui::Text::create({.data = label,
                                  .style = partText(selected ? KorvelPalette::white : KorvelPalette::muted, 14,
                                                     selected ? ui::FontWeight::w600 : ui::FontWeight::w500),
                                  .softWrap = false,
                                  .maxLines = 1,
                                  .overflow = ui::TextOverflow::ellipsis})})};
  // The lock is appended before the list is moved into the button's row; later additions would be
  // lost.
  if (locked) {
    content.push_back(ui::SizedBox::create({.width = 4}));
    content.push_back(ui::Icon::create({.icon = AppIcons::lock, .size = 14, .color = KorvelPalette::muted}));
  }
  // A tab without a callback is still drawn as a tab: it takes taps and does nothing.
  std::function<void()> tap = onTap ? std::move(onTap) : std::function<void()>([] {});
  ui::WidgetPtr button = ui::TextButton::create(
      {.key = ui::ValueKey<std::string>::make(key),
       .onPressed = std::move(tap),
       .style = ui::ButtonStyle{.backgroundColor = selected ? KorvelPalette::accentFace : ui::Color(0x00000000),
                                .foregroundColor = KorvelPalette::white,
                                .cornerRadius = 10,
                                .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 0}),
                                .minWidth = 0,
                                .minHeight = 40},
       .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                 .mainAxisSize = ui::MainAxisSize::min,
                                 .children = std::move(content)})});
  // The fade wraps the finished button, so background, label and lock dim together.
  if (locked) button = ui::Opacity::create({.opacity = 0.5, .child = std::move(button)});
  // Expanded has to stay outermost, around the fade too, because it must be the direct child of
  // the toggle's row to share the width equally.
  return ui::Expanded::create({.child = std::move(button)});
}

}  // namespace

ui::WidgetPtr PurchaseModeToggle::build(ui::BuildContext&) const {
  // Locked wins over recurring: with both true this is false and the one-time tab is lit. Both
  // tabs derive their selection from this one value, so exactly one is selected at a time.
  const bool recurringSelected = props.recurring && !props.locked;
  // The one-time tab always gets false for locked, so it is never dimmed. The 4 of padding and the
  // 4 between the tabs give an even gap around both.
  return ui::Container::create(
      {.key = props.key,
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(4)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::muted.withOpacity(0.35)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Row::create(
           {.children = {tab(kOneTimeKey, props.oneTimeLabel, !recurringSelected, false, props.onOneTime),
                         ui::SizedBox::create({.width = 4}),
                         tab(props.recurringKey.value_or(kRecurringKey), props.recurringLabel, recurringSelected,
                             props.locked, props.onRecurring)}})});
}

}  // namespace korvel::app
