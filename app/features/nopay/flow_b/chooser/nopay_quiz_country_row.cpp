/*
 * Builds one chooser row from its props alone, so nothing is remembered between builds. The parts
 * are gathered from left to right: flag, name, then the pill and the check mark when they apply,
 * each of these two bringing its own gap of 8. The result is wrapped in an animated box, then in
 * the press handling, then in the semantics. A tap only calls onTap; the row changes its look when
 * its owner builds it again with another selected value.
 */
#include "app/features/nopay/flow_b/chooser/nopay_quiz_country_row.h"

#include <chrono>
#include <string>
#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/pressable.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;
using namespace std::chrono_literals;

namespace {

constexpr auto kChange = 200ms;
// Shared by the box's corners and the press ring, so that the two keep the same shape.
constexpr double kRadius = 14;

// The pill at the row's end: `positive` says the test exits in this very country.
ui::WidgetPtr badge(std::string text, bool positive) {
  const ui::Color face = positive ? kGood : kText.withOpacity(0.7);
  // The width is capped, so a long country name ends in an ellipsis inside the pill instead of
  // taking the room of the row's own name.
  return ui::ConstrainedBox::create(
      {.constraints = ui::BoxConstraints{.maxWidth = NopayQuizCountryRow::kBadgeMaxWidth},
       .child = ui::Container::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 4})),
            .decoration =
                ui::BoxDecoration{.color = positive ? ui::Color(0x00000000) : kAccent.withOpacity(0.14),
                                  .border = positive ? std::optional<ui::Border>(ui::Border::all(
                                                           ui::BorderSide{.color = kGood, .width = 1}))
                                                     : std::nullopt,
                                  .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(100))},
            .child = ui::Text::create({.data = std::move(text),
                                       .style = kitText(12, face, ui::FontWeight::w600),
                                       .maxLines = 1,
                                       .overflow = ui::TextOverflow::ellipsis})})});
}

}  // namespace

ui::WidgetPtr NopayQuizCountryRow::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const bool selected = props.selected;
  // The name is the one expanded part: it takes the width the others leave and is cut with an
  // ellipsis, which also keeps the pill and the check mark at the row's end.
  ui::WidgetList row = {
      npFlag(props.country.code, 24),
      ui::SizedBox::create({.width = 12}),
      ui::Expanded::create({.child = ui::Text::create({.data = props.country.name,
                                                       .style = kitText(15, kText, ui::FontWeight::w600),
                                                       .maxLines = 1,
                                                       .overflow = ui::TextOverflow::ellipsis})}),
  };
  if (props.testExit) {
    // Both codes are upper-cased because an exit may carry a lower-case one: "nl" and "NL" count
    // as the same country.
    const bool exact = text::asciiUpper(props.testExit->country) == text::asciiUpper(props.country.code);
    row.push_back(ui::SizedBox::create({.width = 8}));
    row.push_back(exact ? badge(npBcTr(texts, "q1a_can_try"), true)
                        : badge(npBcTr(texts, "q1a_test_exit", {{"country", props.testExit->countryName}}), false));
  }
  if (selected) {
    row.push_back(ui::SizedBox::create({.width = 8}));
    row.push_back(ui::Icon::create({.icon = kCheck, .size = 20, .color = kAccent}));
  }
  // The unselected border is transparent rather than absent, so selecting a row animates between
  // two borders, from width 1 to 1.5.
  ui::WidgetPtr body = ui::AnimatedContainer::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12})),
       .decoration = ui::BoxDecoration{
           .color = selected ? kAccent.withOpacity(0.12) : ui::Color(0x00000000),
           .border = ui::Border::all(
               ui::BorderSide{.color = selected ? kAccent : ui::Color(0x00000000), .width = selected ? 1.5 : 1}),
           .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kRadius))},
       .height = kHeight,
       .duration = kChange,
       .child = ui::Row::create({.children = std::move(row)})});
  // Gives assistive tools the selected state, which the row otherwise shows only by its fill,
  // outline and check mark.
  return ui::Semantics::create({
                                .container = true,
                                .button = true,
                                .selected = selected,
                                .child = pressable({.onPressed = props.onTap, .ringRadius = kRadius}, std::move(body))});
}

}  // namespace korvel::app
