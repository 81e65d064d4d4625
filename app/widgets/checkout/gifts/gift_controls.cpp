/*
 * Builds the gift screens' controls as trees of toolkit widgets, worked out anew from the props at
 * each build. The controls keep no state between builds: a press goes out through a callback, and
 * the look follows the props the parent passes next. A button is disabled by handing the toolkit
 * an empty onPressed, and busy is carried out the same way where a control has it. Two local
 * helpers give the larger buttons their full width and the button labels their single line.
 */
#include "app/widgets/checkout/gifts/gift_controls.h"

#include <limits>
#include <utility>

#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/pressable.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Used by the primary and the ghost button for both the focus ring and the button's own corners,
// so that the ring follows the button's outline.
constexpr double kRadius = 14;

// Infinite width asks for all that the parent allows, so the parent has to bound the width, as a
// stretching column does.
ui::WidgetPtr fullWidth(double height, ui::WidgetPtr child) {
  return ui::SizedBox::create({.width = std::numeric_limits<double>::infinity(), .height = height, .child = std::move(child)});
}

// Keeps a label to one line in whatever language: no wrapping, and an ellipsis where the space
// ends. The buttons with a fixed height count on this, since a wrapped label would have to fit
// into 54 or 48.
ui::WidgetPtr oneLine(std::string text, ui::Color color, double size, ui::FontWeight weight) {
  return ui::Text::create({.data = std::move(text),
                           .style = partText(color, size, weight),
                           .softWrap = false,
                           .maxLines = 1,
                           .overflow = ui::TextOverflow::ellipsis});
}

}  // namespace

ui::WidgetPtr GiftSection::build(ui::BuildContext& context) const {
  (void)context;
  ui::WidgetList children;
  // The gap of 10 comes with the title, so an untitled card starts directly with its child. A
  // title that is set but empty still adds its text and the gap.
  if (props.title) {
    children.push_back(ui::Text::create({.data = *props.title, .style = partText(KorvelPalette::white, 16, ui::FontWeight::w700)}));
    children.push_back(ui::SizedBox::create({.height = 10}));
  }
  // A null child is left out rather than handed to the column; without a title either, the card is
  // just its padding and border.
  if (props.child) children.push_back(props.child);
  return ui::Container::create(
      {
       .padding = ui::EdgeInsetsGeometry(props.padding),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::white.withOpacity(0.08)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(18))},
       .width = std::numeric_limits<double>::infinity(),
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(children)})});
}

ui::WidgetPtr GiftPrimaryButton::build(ui::BuildContext& context) const {
  (void)context;
  // The content is chosen first and then wrapped in the same button either way. The height is
  // kHeight in both cases, so going busy does not move what lies below.
  ui::WidgetPtr content;
  if (props.busy) {
    content = ui::CircularProgressIndicator::create({.color = KorvelPalette::white, .strokeWidth = 2, .size = 20});
  } else {
    ui::WidgetList parts;
    if (props.icon) {
      parts.push_back(ui::Icon::create({.icon = *props.icon, .size = 20, .color = KorvelPalette::white}));
      parts.push_back(ui::SizedBox::create({.width = 8}));
    }
    // Flexible limits the label to what the icon and the gap leave, which the ellipsis needs
    // inside a row. A short label keeps its own width, so the group stays centred.
    parts.push_back(ui::Flexible::create({.child = oneLine(props.label, KorvelPalette::white, 16, ui::FontWeight::w700)}));
    content = ui::Row::create(
        {.mainAxisAlignment = ui::MainAxisAlignment::center, .mainAxisSize = ui::MainAxisSize::min, .children = std::move(parts)});
  }
  // While busy the caller's callback is withheld, so a second press cannot start the action again.
  // If the caller gave none, onPressed is empty when idle too and the button is disabled in the
  // same way.
  return TvFocusRing::create(
      {.borderRadius = kRadius,
       .child = fullWidth(kHeight, ui::FilledButton::create(
                                       {
                                        .onPressed = props.busy ? nullptr : props.onPressed,
                                        .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                                                 .foregroundColor = KorvelPalette::white,
                                                                 .cornerRadius = kRadius,
                                                                 .minWidth = 0,
                                                                 .minHeight = kHeight},
                                        .child = std::move(content)}))});
}

ui::WidgetPtr GiftGhostButton::build(ui::BuildContext& context) const {
  (void)context;
  // There is no busy state here: a page that wants the button inactive passes an empty onPressed.
  // The colour goes to both the style and the label's text.
  return TvFocusRing::create(
      {.borderRadius = kRadius,
       .child = fullWidth(kHeight, ui::TextButton::create(
                                       {
                                        .onPressed = props.onPressed,
                                        .style = ui::ButtonStyle{.foregroundColor = props.color,
                                                                 .cornerRadius = kRadius,
                                                                 .minWidth = 0,
                                                                 .minHeight = kHeight},
                                        .child = oneLine(props.label, props.color, 15, ui::FontWeight::w600)}))});
}

ui::WidgetPtr GiftNote::build(ui::BuildContext& context) const {
  (void)context;
  // Start alignment keeps the icon at the top when the text wraps. Expanded gives the text the
  // width left after the padding, the icon's 18 and the gap of 10, so a long note grows downwards
  // instead of running off the side.
  return ui::Container::create(
      {
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
       .decoration = ui::BoxDecoration{.color = props.color.withOpacity(0.10),
                                       .border = ui::Border::all({.color = props.color.withOpacity(0.35)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .width = std::numeric_limits<double>::infinity(),
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Icon::create({.icon = props.icon, .size = 18, .color = props.color}),
                         ui::SizedBox::create({.width = 10}),
                         ui::Expanded::create({.child = ui::Text::create(
                                                   {.data = props.text, .style = partText(props.color, 13, ui::FontWeight::w500, 1.35)})})}})});
}

// The box shows props.value until the parent rebuilds the tile with another one. The row and the
// box have separate handlers that end in the same onChanged.
ui::WidgetPtr GiftCopyToMeTile::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::function<void()> toggle;
  // The row's press carries no argument, so the opposite value is fixed at build: with value
  // false, next is true, and each tap on the row before the next build asks for true. The wrapper
  // is made only when onChanged is set; a lambda around an empty function would itself count as
  // set, and calling it would throw std::bad_function_call.
  if (props.onChanged) toggle = [changed = props.onChanged, next = !props.value] { changed(next); };
  return ui::KeyedSubtree::create(
      {
       .child = pressable({.onPressed = std::move(toggle), .ringRadius = 10},
                          ui::Padding::create(
                              {.padding = ui::EdgeInsets::symmetric({.vertical = 4}),
                               .child = ui::Row::create(
                                   {.children = {ui::Checkbox::create({.value = props.value,
                                                                       .onChanged = props.onChanged,
                                                                       .activeColor = KorvelPalette::accent}),
                                                 ui::SizedBox::create({.width = 8}),
                                                 ui::Expanded::create({.child = ui::Text::create(
                                                                           {.data = texts.tr("gift_delivery_copy_me"),
                                                                            .style = partText(KorvelPalette::white, 14)})})}})}))});
}

ui::WidgetPtr GiftPendingRowActions::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Busy empties both actions together, so neither can be started while the page reports one as
  // running.
  std::function<void()> pay = props.busy ? nullptr : props.onPay;
  std::function<void()> remove = props.busy ? nullptr : props.onDelete;
  // This must be read before remove is moved into the button below. Delete takes the dim colour
  // when busy and also when no onDelete was given, and its border follows at 0.6 opacity.
  const ui::Color deleteColor = remove ? KorvelPalette::warning : KorvelPalette::dimCaption;
  // Expanded on both sides shares the width equally after the gap of 10: a row 310 wide gives two
  // buttons of 150. The keys carry the gift's id, which tells the buttons of several rows apart.
  return ui::Row::create(
      {
       .children = {
           ui::Expanded::create({.child = TvFocusRing::create(
                                     {.borderRadius = 12,
                                      .child = ui::FilledButton::create(
                                          {.key = ui::ValueKey<std::string>::make(payKey(props.giftId)),
                                           .onPressed = std::move(pay),
                                           .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                                                    .foregroundColor = KorvelPalette::white,
                                                                    .cornerRadius = 12,
                                                                    .minWidth = 0,
                                                                    .minHeight = 40},
                                           .child = oneLine(texts.tr("gift_pay_button"), KorvelPalette::white, 14,
                                                            ui::FontWeight::w600)})})}),
           ui::SizedBox::create({.width = 10}),
           ui::Expanded::create({.child = TvFocusRing::create(
                                     {.borderRadius = 12,
                                      .child = ui::OutlinedButton::create(
                                          {.key = ui::ValueKey<std::string>::make(deleteKey(props.giftId)),
                                           .onPressed = std::move(remove),
                                           .style = ui::ButtonStyle{.foregroundColor = deleteColor,
                                                                    .borderColor = deleteColor.withOpacity(0.6),
                                                                    .cornerRadius = 12,
                                                                    .minWidth = 0,
                                                                    .minHeight = 40},
                                           .child = oneLine(texts.tr("gift_delete_button"), deleteColor, 14,
                                                            ui::FontWeight::w600)})})}),
       }});
}

}  // namespace korvel::app
