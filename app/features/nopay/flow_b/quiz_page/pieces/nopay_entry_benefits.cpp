/*
 * Draws the tinted box that lists what the home entry brings, shown on the entry question above
 * its two cards. `build` picks the lines from two flags in the props and stacks them, while `line`
 * turns an icon and two text keys into one row. It holds no state and handles no taps, so its
 * content changes only with its props and the texts of the context.
 */
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_entry_benefits.h"

#include <string>

#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_quiz_icons.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

namespace {

// `title` and `body` are text keys, not finished texts. The full stop and space after the title
// are added here, so the translated title should not end in a full stop itself.
ui::WidgetPtr line(const toolkit::l10n::Localizations& texts, const ui::IconData& icon, const char* title,
                   const char* body) {
  // Both parts are spans of one text, so the body runs on right after the bold title and wraps
  // with it.
  ui::TextSpan span{.children = {ui::TextSpan{.text = npBcTr(texts, title) + ". ",
                                              .style = kitText(13, kText, ui::FontWeight::w700, 1.35)},
                                 ui::TextSpan{.text = npBcTr(texts, body), .style = kitText(13, kMuted, ui::FontWeight::w400, 1.35)}}};
  // Aligned to the start, so the icon stays beside the first line when the text wraps to several.
  return ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                          .children = {ui::Icon::create({.icon = icon, .size = 18, .color = kGood}),
                                       ui::SizedBox::create({.width = 10}),
                                       ui::Expanded::create({.child = ui::Text::create({.span = span})})}});
}

}  // namespace

ui::WidgetPtr NopayEntryBenefits::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList lines;
  // The direct line brings its own gap below it, so leaving it out leaves no empty space at the
  // top: three lines with `direct`, two without. `ru` only changes the wording of this line and
  // has no effect when `direct` is false.
  if (props.direct) {
    lines.push_back(props.ru ? line(texts, NopayQuizIcons::institution, "qe_b_direct_ru", "qe_b_direct_ru_text")
                             : line(texts, NopayQuizIcons::institution, "qe_b_direct", "qe_b_direct_text"));
    lines.push_back(ui::SizedBox::create({.height = 10}));
  }
  lines.push_back(line(texts, NopayQuizIcons::speed, "qe_b_speed", "qe_b_speed_text"));
  lines.push_back(ui::SizedBox::create({.height = 10}));
  lines.push_back(line(texts, NopayQuizIcons::lockOpen, "qe_b_blocks", "qe_b_blocks_text"));
  return ui::Container::create(
      {
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = kGood.withOpacity(0.06),
                                       .border = ui::Border::all(ui::BorderSide{.color = kGood.withOpacity(0.35), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(lines)})});
}

}  // namespace korvel::app
