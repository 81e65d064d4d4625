/*
 * Builds the card in one pass: nopayCardContent turns the view and the translations into texts,
 * colours and flags, and build lays them out as a badge beside a column of lines, with the button
 * below. The view itself is consulted again for two choices, whether the detail is shown and
 * whether the whole card takes taps. Nothing is kept between builds, so a change shows only when
 * the parent creates the card with a new view. Taps leave through the three callbacks in the
 * props.
 */
#include "app/features/nopay/home/items/nopay_trial_card.h"

#include <string>
#include <utility>

#include "app/features/nopay/home/card/nopay_card_content.h"
#include "app/features/nopay/ui/controls/nopay_focus_ring.h"
#include "app/features/nopay/ui/controls/nopay_pill_button.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The base colour of the card, into which build mixes 8 percent of the accent.
constexpr ui::Color kCardFill{0xFF141E33};

// Busy wins over an icon when the content has both. With neither, the circle is still drawn empty,
// so the text beside it keeps its position.
ui::WidgetPtr badge(const NopayCardContent& c, ui::Color accent) {
  ui::WidgetPtr inner;
  if (c.busy) {
    inner = ui::SizedBox::create(
        {.key = ui::ValueKey<std::string>::make(NopayTrialCard::kBusyKey),
         .width = 20,
         .height = 20,
         .child = ui::CircularProgressIndicator::create({.color = accent, .strokeWidth = 2, .size = 20})});
  } else if (c.icon) {
    inner = ui::Icon::create({.icon = *c.icon, .size = 22, .color = accent});
  }
  return ui::Container::create({.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                                .decoration = ui::BoxDecoration{.color = accent.withOpacity(0.18),
                                                                .shape = ui::BoxShape::circle},
                                .width = 40,
                                .height = 40,
                                .child = std::move(inner)});
}

// The detail text; with a link, the link's label in bold with a chevron after a blank, the
// whole text one tap target.
struct DetailProps {
  ui::KeyRef key;
  NopayCardContent content;
  std::function<void()> onLink;
};

// Draws either plain text or a text with a link, depending on detailLink alone. The card creates
// it only when there is a detail.
class Detail final : public ui::PropsWidget<Detail, ui::StatelessWidget, DetailProps> {
 public:
  using PropsWidget::PropsWidget;

  ui::WidgetPtr build(ui::BuildContext& context) const override {
    const auto& texts = ui::Localizations::of(context);
    const ui::TextStyle plain{.color = KorvelPalette::caption, .fontSize = 13};
    const std::string detail = props.content.detail.value_or("");
    if (!props.content.detailLink) {
      return ui::Text::create({.data = detail, .style = plain, .maxLines = 3, .overflow = ui::TextOverflow::ellipsis});
    }
    const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
    // A label given by the content takes precedence over the general wording for changing the
    // country.
    const std::string link = props.content.linkLabel ? *props.content.linkLabel : npTr(texts, "change_country_link");
    ui::TextSpan span;
    // The blank belongs to the detail, so a link without a detail does not begin with a space.
    if (!detail.empty()) span.children.push_back(ui::TextSpan{.text = detail + " "});
    // Only colour and weight are set for the link; its size of 13 comes from the plain style given
    // to the whole text.
    span.children.push_back(
        ui::TextSpan{.text = link + (rtl ? " \u2039" : " \u203A"),
                     .style = ui::TextStyle{.color = KorvelPalette::white, .fontWeight = ui::FontWeight::w700}});
    // The link is the last span, so a detail longer than three lines can push it into the
    // ellipsis. The tap still works then, because the detector covers the text as a whole.
    return ui::GestureDetector::create(
        {.key = ui::ValueKey<std::string>::make(NopayTrialCard::kLinkKey),
         .onTap = props.onLink,
         .child = ui::Text::create(
             {.span = std::move(span), .style = plain, .maxLines = 3, .overflow = ui::TextOverflow::ellipsis})});
  }
};

}  // namespace

// The order matters: the lines go into the row, the row and the button into the box, and only the
// finished box is wrapped for taps, so that the tap area includes the padding and the border.
ui::WidgetPtr NopayTrialCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  const NopayCardContent c = nopayCardContent(props.view, texts);
  const ui::Color accent = nopayAccentColor(c.accent);
  const bool tv = TvDevice::isOn();
  const double pad = props.compact ? 12 : 16;

  ui::WidgetList lines;
  lines.push_back(ui::Text::create({.data = c.title,
                                    .style = ui::TextStyle{.color = KorvelPalette::white,
                                                           .fontSize = props.compact ? 15.0 : 16.0,
                                                           .fontWeight = ui::FontWeight::w600},
                                    .maxLines = 2,
                                    .overflow = ui::TextOverflow::ellipsis}));
  // The gap is added together with the status, so a card without one has no stray space under its
  // title. The status uses its own colour if it has one, otherwise the card's accent.
  if (c.status) {
    lines.push_back(ui::SizedBox::create({.height = 3}));
    lines.push_back(ui::Text::create({.data = *c.status,
                                      .style = ui::TextStyle{.color = nopayAccentColor(c.statusColor.value_or(c.accent)),
                                                             .fontSize = 13,
                                                             .fontWeight = ui::FontWeight::w600},
                                      .maxLines = 1,
                                      .overflow = ui::TextOverflow::ellipsis}));
  }
  // The running and picking cards keep to their title and status.
  const bool detailShown = props.view.stage != NopayHomeStage::running && props.view.stage != NopayHomeStage::picking;
  // A link is drawn only as part of a detail, so content that has detailLink set but no detail
  // shows no link.
  if (detailShown && c.detail) {
    lines.push_back(ui::SizedBox::create({.height = 6}));
    lines.push_back(Detail::create({.content = c, .onLink = props.onChangePlace}));
  }

  ui::WidgetList column;
  // Expanded gives the lines a bounded width, which they need in order to wrap and end in an
  // ellipsis. At the full 420 with paddings of 16, the badge of 40 and the gap of 12 leave at most
  // 420 - 32 - 52 = 336 for the text.
  column.push_back(ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                    .children = {badge(c, accent), ui::SizedBox::create({.width = 12}),
                                                 ui::Expanded::create({.child = ui::Column::create(
                                                                           {.mainAxisSize = ui::MainAxisSize::min,
                                                                            .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                            .children = std::move(lines)})})}}));
  // Stages without a call to action get neither the button nor the space above it. On a TV the
  // button asks for the focus as soon as it appears, so a remote can press it without moving
  // first.
  if (c.cta) {
    column.push_back(ui::SizedBox::create({.height = props.compact ? 10.0 : 14.0}));
    column.push_back(ui::Center::create(
        {.child = NopayPillButton::create({.label = *c.cta, .onTap = props.onAction, .autofocus = tv})}));
  }

  // The column is as tall as its children but stretches them to the card's width, which lets the
  // button be centred across the whole card.
  ui::WidgetPtr box = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(pad)),
       .decoration = ui::BoxDecoration{.color = ui::Color::lerp(kCardFill, accent, 0.08),
                                       .border = ui::Border::all(ui::BorderSide{.color = accent.withOpacity(0.45), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(18))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(column)})});
  // A failed check makes the whole card the way to its remedy.
  if (props.view.firstFailed()) {
    // On a TV the card has to be reachable by focus as well, so the focus ring takes the place of
    // the bare tap detector. Its radius of 18 matches the corners of the box.
    if (tv) {
      box = NopayFocusRing::create({.onTap = props.onPlace, .borderRadius = 18, .child = std::move(box)});
    } else {
      box = ui::GestureDetector::create({.onTap = props.onPlace, .child = std::move(box)});
    }
  }
  // The height factor of 1 makes the centring box as tall as the card instead of filling the
  // height on offer. Sideways it still fills the width and centres a card of at most kMaxWidth.
  return ui::Center::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .heightFactor = 1.0,
       .child = ui::ConstrainedBox::create(
           {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
            .child = ui::Semantics::create({.container = true, .label = c.title, .child = std::move(box)})})});
}

}  // namespace korvel::app
