/*
 * Builds the shared text styles and the two composed pieces, the centred label and the summary
 * card, from the kit's text style and the page colours. Both pieces take their label style from
 * one function, so the rule on letter spacing is decided in a single place by the language code.
 */
#include "app/features/nopay/flow_bc/page_top/nopay_page_look.h"

#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

namespace {

// The match is exact, so the callers have to pass a bare lower-case code: "ar" matches, "ar-EG"
// does not. Another language with a joined script has to be added here to lose the spacing.
bool joinsLetters(std::string_view languageCode) {
  return languageCode == "ar" || languageCode == "ur" || languageCode == "fa";
}

}  // namespace

// For "en" the 12 point style gets a spacing of 1.6; for "ar" the kit's style is returned
// untouched.
ui::TextStyle nopayPageLabelStyle(ui::Color color, std::string_view languageCode) {
  const ui::TextStyle style = kitText(12, color, ui::FontWeight::w700);
  return joinsLetters(languageCode) ? style : style.copyWith({.letterSpacing = 1.6});
}

ui::TextStyle nopayPageTitle() { return kitText(26, kText, ui::FontWeight::w800, 1.2); }

ui::TextStyle nopayPageBody() { return kitText(15, kMuted, ui::FontWeight::w500, 1.45); }

ui::TextStyle nopayPageNote() { return kitText(12, kMuted, ui::FontWeight::w500, 1.35); }

// The language code is needed twice: for the capitals, since Turkish, for one, has its own capital
// for "i", and for the spacing.
ui::WidgetPtr nopayPageLabel(const std::string& text, std::string_view languageCode, ui::Color color,
                             ui::KeyRef key) {
  return ui::Text::create({.key = std::move(key),
                           .data = upperCased(text, languageCode),
                           .style = nopayPageLabelStyle(color, languageCode),
                           .textAlign = ui::TextAlign::center});
}

// The label is shown as it is passed, without the upper-casing that nopayPageLabel does.
ui::WidgetPtr nopayPageCard(ui::KeyRef key, const std::string& label, std::string_view languageCode,
                            ui::WidgetList body) {
  ui::WidgetList column;
  column.push_back(ui::Text::create({.data = label, .style = nopayPageLabelStyle(kMuted, languageCode)}));
  // The gap is added only when rows follow, so an empty body gives a card with just its label.
  // Three rows give five children: the label, the gap and the rows.
  if (!body.empty()) column.push_back(ui::SizedBox::create({.height = 12}));
  // The list was passed by value, so its widgets can be moved out; body holds only emptied
  // pointers afterwards.
  for (ui::WidgetPtr& row : body) column.push_back(std::move(row));
  return ui::Container::create(
      {.key = std::move(key),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(18)),
       .decoration = ui::BoxDecoration{.color = NopayPageLook::card,
                                       .border = ui::Border::all({.color = NopayPageLook::cardBorder, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(20))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(column)})});
}

}  // namespace korvel::app
