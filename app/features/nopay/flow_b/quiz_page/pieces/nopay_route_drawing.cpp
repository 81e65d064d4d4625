/*
 * Builds a framed card that shows where traffic will go, purely from the props. The mode is
 * settled first: a pair takes its own mark and country name, and otherwise the exit supplies both.
 * These parts are then put into one row after the user's avatar, and a second row is added only
 * for direct sites. Text direction decides which way the arrows point, and the wording comes from
 * the localized texts.
 */
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_route_drawing.h"

#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_quiz_icons.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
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

// Used for both width and height, so that the circle shape fills the box evenly.
constexpr double kAvatar = 40;

// The fixed left part of the drawing: a tinted circle with the person glyph and a caption below
// it. It takes the texts from the caller, so the context is looked up once.
ui::WidgetPtr avatar(const toolkit::l10n::Localizations& texts) {
  return ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .children = {ui::Container::create({.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                                           .decoration = ui::BoxDecoration{.color = kAccent.withOpacity(0.18),
                                                                           .shape = ui::BoxShape::circle},
                                           .width = kAvatar,
                                           .height = kAvatar,
                                           .child = ui::Icon::create({.icon = NopayQuizIcons::person, .size = 22,
                                                                      .color = kAccent})}),
                    ui::SizedBox::create({.height = 4}),
                    ui::Text::create({.data = npBcTr(texts, "scheme_you"), .style = kitText(11, kMuted)})}});
}

}  // namespace

ui::WidgetPtr NopayRouteDrawing::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Arrows point the way the text reads.
  const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
  // The row order is left to the toolkit, but a glyph is a fixed picture, so it has to be chosen
  // by hand.
  const ui::IconData forward = rtl ? NopayQuizIcons::arrowBack : NopayQuizIcons::arrowForward;

  // Stays null when there is neither a pair nor an exit; the row then leaves out the mark together
  // with its gap.
  ui::WidgetPtr mark;
  // The pair is tested first, so an exit passed along with it is ignored here and in the text
  // below.
  if (props.pair) {
    mark = ui::Icon::create({.icon = NopayQuizIcons::route, .size = 22, .color = kAccent});
  } else if (props.exit) {
    mark = npFlag(props.exit->country, 22);
  }
  // Spans are used so that the name and the time can differ in colour within one text that wraps
  // and is cut as a whole.
  ui::TextSpan place;
  if (props.pair) {
    place.children.push_back({.text = props.pairCountryName});
  } else {
    // Without an exit the name is empty, but the line is still there and the caption under it
    // still shows.
    place.children.push_back({.text = props.exit ? props.exit->countryName : std::string()});
    // A time of 0 or less counts as not measured and adds nothing. With 40 the English line reads
    // "Netherlands · 40 ms", the separator being part of the green span.
    if (props.exit && props.exit->ms > 0) {
      place.children.push_back(
          {.text = " · " + npTr(texts, "ms", {{"ms", std::to_string(props.exit->ms)}}), .style = kitText(15, kGood, ui::FontWeight::w700)});
    }
  }
  // pairExact matters only for a pair: it separates an entry in the user's own country from one
  // that is merely near.
  const char* how = !props.pair ? "scheme_foreign" : props.pairExact ? "scheme_via_entry" : "scheme_via_entry_near";

  ui::WidgetList target = {ui::Icon::create({.icon = forward, .size = 20, .color = kMuted}),
                           ui::SizedBox::create({.width = 10})};
  if (mark) {
    target.push_back(mark);
    target.push_back(ui::SizedBox::create({.width = 10}));
  }
  // Takes the width left after the arrow and the mark, so a long country name wraps to two lines
  // and then ends in an ellipsis.
  target.push_back(ui::Expanded::create({.child = ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Text::create({.span = place, .style = kitText(15, kText, ui::FontWeight::w700), .maxLines = 2,
                                      .overflow = ui::TextOverflow::ellipsis}),
                    ui::SizedBox::create({.height = 2}),
                    ui::Text::create({.data = npBcTr(texts, how), .style = kitText(12, kMuted)})}})}));

  // The outer Expanded gives the inner row a bounded width, which the Expanded inside that row
  // needs.
  ui::WidgetList rows = {ui::Row::create({.children = {avatar(texts), ui::SizedBox::create({.width = 14}),
                                                       ui::Expanded::create({.child = ui::Row::create({.children = std::move(target)})})}})};
  if (props.direct) {
    rows.push_back(ui::SizedBox::create({.height = 12}));
    // The small indent sets the turn arrow in from the card's edge, under the avatar. directRu
    // changes only the wording and has no effect unless direct is set.
    rows.push_back(ui::Row::create(
        {.children = {ui::SizedBox::create({.width = 8}),
                      ui::Icon::create({.icon = rtl ? NopayQuizIcons::turnRtl : NopayQuizIcons::turn, .size = 18, .color = kGood}),
                      ui::SizedBox::create({.width = 10}),
                      ui::Expanded::create({.child = ui::Text::create(
                                                {.data = npBcTr(texts, props.directRu ? "b5_direct_ru" : "b5_direct"),
                                                 .style = kitText(13, kText.withOpacity(0.85))})})}}));
  }
  return ui::Container::create(
      {
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = kFaint,
                                       .border = ui::Border::all(ui::BorderSide{.color = kCardBorder, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(rows)})});
}

}  // namespace korvel::app
