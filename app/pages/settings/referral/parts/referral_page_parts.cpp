/*
 * Builds the shared pieces of the referral page as plain functions that return widgets and keep no
 * state. Tappable pieces go through referralTappable, which joins touch and remote control
 * activation; referralAction lays out its icon and label first and then hands them over with the
 * key and the action. The card, the banner and the statistic take no action and only draw what
 * they are given.
 */
#include "app/pages/settings/referral/parts/referral_page_parts.h"

#include <utility>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::KeyRef referralKey(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The key goes on the outermost widget, so a lookup by key finds the whole focusable element and
// not its inner gesture detector.
ui::WidgetPtr referralTappable(ui::KeyRef key, std::function<void()> onTap, ui::WidgetPtr child) {
  // An empty std::function tests false, so a piece without an action gets no gesture detector at
  // all.
  if (onTap) {
    // The action is copied here because it is needed once more below; moving it would leave the
    // focusable without one. Opaque hit testing lets the gaps around the icon and the text take
    // the tap too.
    child = ui::GestureDetector::create(
        {.onTap = onTap, .behavior = ui::HitTestBehavior::opaque, .child = std::move(child)});
  }
  return TvFocusable::create({.key = std::move(key), .onTap = std::move(onTap), .child = std::move(child)});
}

ui::WidgetPtr referralCard(ui::WidgetPtr child, ui::KeyRef key) {
  return ui::Container::create(
      {.key = std::move(key),
       .padding = ui::EdgeInsets::all(16),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = ui::Color(0x1FFFFFFF), .width = 1}),
                                       .borderRadius = ui::BorderRadius::circular(18)},
       .margin = ui::EdgeInsets::only({.bottom = 12}),
       .child = std::move(child)});
}

// Fill, border and text come from one colour, at 14%, 40% and full strength, so a caller picks
// only the meaning of the banner. The text has no line limit, so a long message wraps.
ui::WidgetPtr referralBanner(const std::string& text, ui::Color color, ui::KeyRef key) {
  return ui::Container::create(
      {.key = std::move(key),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10}),
       .decoration = ui::BoxDecoration{.color = color.withOpacity(0.14),
                                       .border = ui::Border::all({.color = color.withOpacity(0.40), .width = 1}),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .margin = ui::EdgeInsets::only({.bottom = 12}),
       .child = ui::Text::create({.data = text, .style = ui::TextStyle{.color = color, .fontSize = 14}})});
}

ui::WidgetPtr referralAction(ReferralActionLook spec) {
  // One colour for both the icon and the label, chosen by the look.
  const ui::Color face = spec.filled ? ui::Color(0xFFFFFFFF) : KorvelPalette::white;
  // Only the label is flexible: a long translation is cut with an ellipsis on its single line,
  // while the icon and the 8 wide gap keep their size.
  ui::WidgetPtr content = ui::Row::create(
      {.mainAxisAlignment = ui::MainAxisAlignment::center,
       .children = {ui::Icon::create({.icon = spec.icon, .size = 18, .color = face}),
                    ui::SizedBox::create({.width = 8}),
                    ui::Flexible::create(
                        {.child = ui::Text::create(
                             {.data = spec.text,
                              .style = ui::TextStyle{.color = face, .fontSize = 14, .fontWeight = ui::FontWeight::w600},
                              .maxLines = 1,
                              .overflow = ui::TextOverflow::ellipsis})})}});
  // The outlined look needs its border to stand out, at about a quarter opacity (0x40 of 0xFF);
  // the filled one relies on the accent colour. Both share the same corner radius.
  ui::BoxDecoration look =
      spec.filled ? ui::BoxDecoration{.color = KorvelPalette::accent, .borderRadius = ui::BorderRadius::circular(12)}
                  : ui::BoxDecoration{.color = KorvelPalette::base,
                                      .border = ui::Border::all({.color = ui::Color(0x40FFFFFF), .width = 1}),
                                      .borderRadius = ui::BorderRadius::circular(12)};
  // The key and the action are moved out of the spec, so it must not be read for them after this
  // call.
  return referralTappable(
      std::move(spec.key), std::move(spec.onTap),
      ui::Container::create(
          {.alignment = ui::Alignment::center, .decoration = look, .height = 46, .child = std::move(content)}));
}

// The value is held to one line and the caption to two, which bounds the height of a column when
// several stand side by side. A caller lowers valueSize when its values are long.
ui::WidgetPtr referralStat(const std::string& value, const std::string& caption, ui::KeyRef key, double valueSize) {
  return ui::Column::create(
      {.key = std::move(key),
       .children = {ui::Text::create({.data = value,
                                      .style = ui::TextStyle{.color = KorvelPalette::white,
                                                             .fontSize = valueSize,
                                                             .fontWeight = ui::FontWeight::w700},
                                      .textAlign = ui::TextAlign::center,
                                      .maxLines = 1}),
                    ui::SizedBox::create({.height = 2}),
                    ui::Text::create({.data = caption,
                                      .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 12},
                                      .textAlign = ui::TextAlign::center,
                                      .maxLines = 2})}});
}

}  // namespace korvel::app
