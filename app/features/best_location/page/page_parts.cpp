/*
 * Supplies the small building blocks from which the page's views are put together, so that font,
 * card shape, spacing and keys are settled in one place. The functions hold no state: each takes
 * its values, moves them into a new widget and returns it. The larger parts rest on the smaller
 * ones, with badge and locationRow drawing their text through pageText and the named widgets
 * taking their keys from pageKey. A change to one of these therefore shows in the views that use
 * it.
 */
#include "app/features/best_location/page/page_parts.h"

#include <limits>
#include <utility>

#include "app/features/best_location/pair/location_flag.h"
#include "app/features/best_location/pair/location_texts.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::best_location_page {

namespace ui = toolkit::ui;

// The key is made from the string's value, so names must differ between siblings; rows that repeat
// need something of their own in the name, as summaryRow does with its identity.
ui::KeyRef pageKey(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// The ellipsis is set only together with a line limit; without maxLines the overflow stays empty
// and the text may wrap freely.
ui::WidgetPtr pageText(std::string text, TextLook look, ui::KeyRef key) {
  return ui::Text::create({.key = std::move(key),
                           .data = std::move(text),
                           .style = ui::TextStyle{.color = look.color,
                                                  .fontFamily = KorvelPalette::kFontFamily,
                                                  .fontSize = look.size,
                                                  .fontWeight = look.weight},
                           .textAlign = look.align,
                           .maxLines = look.maxLines,
                           .overflow = look.maxLines ? std::optional(ui::TextOverflow::ellipsis) : std::nullopt});
}

// Sets the height alone, for use between the children of a column; hgap sets the width alone, for
// rows.
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }
ui::WidgetPtr hgap(double width) { return ui::SizedBox::create({.width = width}); }

ui::BoxDecoration cardDecoration(ui::Color border, double borderWidth, ui::Color ground) {
  return ui::BoxDecoration{.color = ground,
                           .border = ui::Border::all(ui::BorderSide{.color = border, .width = borderWidth}),
                           .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))};
}

// Uses the default border and ground of cardDecoration; a card with other colours has to pass its
// own decoration to a container.
ui::WidgetPtr card(ui::WidgetPtr child, ui::KeyRef key) {
  return ui::Container::create({.key = std::move(key),
                                .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
                                .decoration = cardDecoration(),
                                .child = std::move(child)});
}

ui::WidgetPtr chevron(ui::BuildContext& context, ui::Color color) {
  // The direction comes from the context, not from the language, so the glyph follows the
  // Directionality in force where the chevron is built. Right-to-left gives the left chevron.
  const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
  return ui::Icon::create({.icon = rtl ? AppIcons::chevronLeft : ui::Icons::chevronRight, .size = 20, .color = color});
}

// The key is turned into a std::string, so it must not be null. Infinite width asks for all the
// width the parent offers, which is how the button spans the page.
ui::WidgetPtr primaryButton(const char* key, std::string label, std::function<void()> onPressed) {
  return PrimaryTextButton::create({.key = pageKey(key),
                                    .label = std::move(label),
                                    .onPressed = std::move(onPressed),
                                    .width = std::numeric_limits<double>::infinity()});
}

// Text and ground share one colour, the ground at 0.16 opacity, so a caller picks a single colour
// and the label still stands out. With kGreen, ownedBadge gets green letters on a faint green
// ground.
ui::WidgetPtr badge(std::string text, ui::Color color) {
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 7, .vertical = 2})),
      .decoration = ui::BoxDecoration{.color = color.withOpacity(0.16),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(8))},
      .child = pageText(std::move(text), {.size = 10, .color = color, .weight = ui::FontWeight::w700, .maxLines = 1}),
  });
}

ui::WidgetPtr ownedBadge(const toolkit::l10n::Localizations& texts) {
  return badge(texts.tr("best_location_already_yours"), kGreen);
}

// The action is left to the caller, while key and label are fixed here; failureView, for one,
// passes a restart of the page's test.
ui::WidgetPtr retryLink(const toolkit::l10n::Localizations& texts, std::function<void()> onPressed) {
  return ui::Center::create({.child = TriplyTextButton::create({.key = pageKey("best-location-retry"),
                                                                .label = texts.tr("best_location_retry"),
                                                                .onPressed = std::move(onPressed)})});
}

ui::WidgetPtr locationRow(const LocationLatency& location, const toolkit::l10n::Localizations& texts,
                          const std::string& language) {
  // Expanded gives the label whatever width the flag, the gaps and the latency leave, so a long
  // name is cut with an ellipsis and the latency stays whole. Text and colour of the latency are
  // both derived from the same location. summaryRow repeats the flag size, gaps and padding, so a
  // change here needs the same change there to keep the rows alike.
  return ui::Padding::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 6})),
       .child = ui::Row::create(
           {.children = {LocationFlag::create({.code = location.country.flag, .size = 22}), hgap(10),
                         ui::Expanded::create({.child = pageText(locationLabel(location, language),
                                                                 {.size = 14, .maxLines = 1})}),
                         hgap(8),
                         pageText(latencyText(location, texts),
                                  {.size = 13, .color = latencyColour(location), .weight = ui::FontWeight::w700})}})});
}

}  // namespace korvel::app::best_location_page
