/*
 * Draws a grid of plan tiles with a sentence under it about the selected plan. build() copies the
 * props, makes a tile factory, and hands it to a layout builder that picks columns and tile width
 * once the real width is known. Tiles take their price from priceLine(), while the sentence comes
 * from inviteTariffSummary(), which works on plain data and can be tested without a screen.
 * Nothing is stored here: a tap reports the plan through onSelected, and the new selection shows
 * when the owner passes new props.
 */
#include "app/widgets/share/tariff_picker/invite_tariff_picker.h"

#include <cmath>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/styled_text.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Amber colours the coming-soon badge; the grey below marks what is unavailable, in icon, name,
// price and badge.
constexpr ui::Color kAmber{0xFFF5B942};
constexpr ui::Color kGrey{0xFF7B8599};
const ui::IconData kSliders{0xe429};  // tune

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400, double spacing = 0) {
  return ui::TextStyle{.color = color,
                       .fontFamily = std::string(KorvelPalette::kFontFamily),
                       .fontSize = size,
                       .fontWeight = weight,
                       .letterSpacing = spacing};
}

// The switch has no default, so compilers that check enum switches can point out a plan added
// later without an icon. The return after it covers values outside the enumerators.
ui::IconData iconOf(InviteTariff tariff) {
  switch (tariff) {
    case InviteTariff::personal: return AppIcons::server;
    case InviteTariff::shared: return AppIcons::people;
    case InviteTariff::choice: return kSliders;
    case InviteTariff::free: return AppIcons::bolt;
  }
  return AppIcons::server;
}

// The same colour serves twice, at full strength for the text and at 18 percent opacity behind it.
ui::WidgetPtr badge(const std::string& text, ui::Color color) {
  return ui::Container::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 6, .vertical = 2}),
                                .decoration = ui::BoxDecoration{.color = color.withOpacity(0.18),
                                                                .borderRadius = ui::BorderRadius::circular(6)},
                                .child = ui::Text::create({.data = text, .style = style(color, 10, ui::FontWeight::w700), .maxLines = 1})});
}

// Every path returns a box 18 high, even with nothing to say, so the description above gets the
// same room in each tile.
ui::WidgetPtr priceLine(const toolkit::l10n::Localizations& texts, const InviteTariffOption& option) {
  constexpr double kLine = 18;
  // Free has no amount to show: when available it gets the no-payment text, otherwise an empty
  // line, whatever its price fields hold.
  if (option.tariff == InviteTariff::free) {
    if (!option.available) return ui::SizedBox::create({.height = kLine});
    return ui::SizedBox::create({.height = kLine,
                                 .child = ui::Text::create({.key = keyed(InviteTariffPicker::kFreeNoPaymentKey),
                                                            .data = texts.tr("free_no_payment"),
                                                            .style = style(KorvelPalette::accent, 13, ui::FontWeight::w700),
                                                            .maxLines = 1})});
  }
  // A promo price counts only for an available plan. With price "$5.99 / mo" and promo "$5.09 /
  // mo", an available tile shows $5.09 in the accent colour and an unavailable one shows $5.99 in
  // grey.
  const bool discounted = option.available && option.promoPrice.has_value();
  const std::optional<std::string> shown = discounted ? option.promoPrice : option.price;
  if (!shown) return ui::SizedBox::create({.height = kLine});
  const ui::Color color = !option.available ? kGrey : (discounted ? KorvelPalette::accent : KorvelPalette::white);
  std::string text = *shown;
  // The choice tile shows a starting price, so the translated word for "from" goes before the
  // amount, parted by a space.
  if (option.tariff == InviteTariff::choice) text = texts.tr("invite_tariff_from") + " " + text;
  // The key is built with the one-argument inviteTariffName, which takes no texts, so it does not
  // change with the language.
  return ui::SizedBox::create({.height = kLine,
                               .child = ui::Text::create({.key = keyed(std::string("invite-tariff-price-") + std::string(inviteTariffName(option.tariff))),
                                                          .data = std::move(text),
                                                          .style = style(color, 13, ui::FontWeight::w700),
                                                          .maxLines = 1,
                                                          .overflow = ui::TextOverflow::ellipsis})});
}

}  // namespace

// The name for display. Three plans keep fixed Latin names in every language and only choice is
// translated, so don't build widget keys from this overload.
std::string inviteTariffName(const toolkit::l10n::Localizations& texts, InviteTariff tariff) {
  switch (tariff) {
    case InviteTariff::personal: return "PERSONAL";
    case InviteTariff::shared: return "SHARED";
    case InviteTariff::choice: return texts.tr("invite_tariff_choice");
    case InviteTariff::free: return "FREE";
  }
  return "PERSONAL";
}

int inviteTariffColumns(double width) { return width >= InviteTariffPicker::kFourColumnsFrom ? 4 : 2; }

// Picks the sentence's key and arguments, leaving translation to the caller. Availability plays no
// part: a selected plan that is unavailable still gets a summary, with its promo price if it has
// one, unlike priceLine().
std::optional<InviteTariffSummary> inviteTariffSummary(const toolkit::l10n::Localizations& texts,
                                                       const std::vector<InviteTariffOption>& options, InviteTariff selected,
                                                       int percent) {
  const InviteTariffOption* option = nullptr;
  // The first option with the plan wins if the list holds duplicates. The pointer stays valid
  // because the caller's vector is not changed here.
  for (const InviteTariffOption& o : options) {
    if (o.tariff == selected) {
      option = &o;
      break;
    }
  }
  // No such option means no summary, and build() then leaves out the whole box.
  if (option == nullptr) return std::nullopt;
  const std::optional<std::string> price = option->promoPrice ? option->promoPrice : option->price;
  const bool discount = option->promoPrice.has_value();
  InviteTariffSummary summary;
  // Without any price the sentence must not mention one, as for a free plan. This test comes
  // first, so it also applies to choice.
  if (!price) {
    summary.key = "invite_tariff_sum_noprice";
  } else if (selected == InviteTariff::choice) {
    // With price "$2" and promo "$1.70" the promo key is chosen and the price argument is "$1.70";
    // without a promo it would be the plain key and "$2".
    summary.key = discount ? "invite_tariff_sum_choice_promo" : "invite_tariff_sum_choice";
  } else {
    summary.key = discount ? "invite_tariff_sum_promo" : "invite_tariff_sum";
  }
  // The sentence names both plans that choice covers, instead of the translated tile name.
  summary.tariff = selected == InviteTariff::choice ? std::string("PERSONAL / SHARED") : inviteTariffName(texts, selected);
  summary.price = price.value_or("");
  // Filled in for every key, including those chosen without a discount.
  summary.percent = std::to_string(percent);
  return summary;
}

ui::WidgetPtr InviteTariffPicker::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The layout builder below runs after build() has returned, so its closures hold this copy and
  // not the widget.
  const InviteTariffPickerProps p = props;
  // Makes one tile for a given width. The texts are captured by reference, so they have to stay
  // alive until layout has run.
  auto tile = [p, &texts](const InviteTariffOption& option, double width) -> ui::WidgetPtr {
    // An unavailable plan is not drawn as selected even if the owner still has it selected.
    const bool selected = option.tariff == p.selected && option.available;
    // All four conditions must hold, including a callback to call; a tap on the tile already
    // selected would report no change.
    const bool reacts = option.available && !p.busy && !selected && static_cast<bool>(p.onSelected);
    std::function<void()> tap;
    // Copies the callback and the plan, not the option reference, since the tap comes long after
    // this call.
    if (reacts) tap = [onSelected = p.onSelected, tariff = option.tariff] { onSelected(tariff); };
    const ui::Color iconColor = !option.available ? kGrey.withOpacity(0.6) : (selected ? KorvelPalette::accent : KorvelPalette::muted);
    ui::WidgetPtr corner;
    // Coming soon is tested first, so a plan that is also unavailable shows just that badge. The
    // check mark comes last and needs an available plan.
    if (option.comingSoon) {
      corner = badge(texts.tr("invite_tariff_soon"), kAmber);
    } else if (!option.available) {
      corner = badge(texts.tr("invite_tariff_unavailable"), kGrey);
    } else if (selected) {
      corner = ui::Icon::create({.icon = ui::Icons::check, .size = 18, .color = KorvelPalette::accent});
    }
    // The empty Expanded takes the free width and pushes the badge or check mark to the far end of
    // the row.
    ui::WidgetList top{ui::Icon::create({.icon = iconOf(option.tariff), .size = 20, .color = iconColor}),
                       ui::Expanded::create({.child = ui::SizedBox::shrink()})};
    if (corner) top.push_back(std::move(corner));
    const std::string name = inviteTariffName(texts, option.tariff);
    const std::string k = std::string(InviteTariffPicker::kTilePrefix) + std::string(inviteTariffName(option.tariff));
    // Being an animated container, it fades fill and border over 160 ms when the selection moves,
    // provided the tile keeps its place in the tree.
    ui::WidgetPtr face = ui::AnimatedContainer::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(10)),
         .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::accent.withOpacity(0.14) : KorvelPalette::darkSurface,
                                         .border = ui::Border::all({.color = selected ? KorvelPalette::accent
                                                                                      : KorvelPalette::muted.withOpacity(0.3),
                                                                    .width = selected ? 1.4 : 1.0}),
                                         .borderRadius = ui::BorderRadius::circular(12)},
         .width = width,
         .height = InviteTariffPicker::kTileHeight,
         .duration = std::chrono::milliseconds(160),
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::start,
              .children = {ui::Row::create({.children = std::move(top)}), ui::SizedBox::create({.height = 6}),
                           ui::Text::create({.data = name,
                                             .style = style(option.available ? KorvelPalette::white : kGrey, 14, ui::FontWeight::w800,
                                                            option.tariff == InviteTariff::choice ? 0 : 1.2),
                                             .maxLines = 1,
                                             .overflow = ui::TextOverflow::ellipsis}),
                           ui::SizedBox::create({.height = 2}),
                           ui::Expanded::create({.child = ui::Text::create(
                                                     {.data = texts.tr(std::string("invite_tariff_") + std::string(inviteTariffName(option.tariff)) + "_line"),
                                                      .style = style(KorvelPalette::muted, 11),
                                                      .maxLines = 2,
                                                      .overflow = ui::TextOverflow::ellipsis})}),
                           priceLine(texts, option)}})});
    // The focus wrapper and the gesture detector share one tap, so a remote control and a finger
    // follow the same rules. An empty tap turns off both.
    return TvFocusable::create(
        {.key = keyed(k),
         .onTap = tap,
         .borderRadius = 12,
         .semanticLabel = name,
         .child = ui::GestureDetector::create({.onTap = tap, .behavior = ui::HitTestBehavior::opaque, .child = std::move(face)})});
  };
  // The column count depends on the width the parent grants, not on the screen's, and that is
  // known only during layout.
  ui::WidgetPtr tiles = ui::LayoutBuilder::create({.builder = [p, tile](ui::BuildContext&, const ui::BoxConstraints& c) -> ui::WidgetPtr {
    // In a parent without a width limit maxWidth is infinite and the division below would give
    // infinite tiles, so 400 stands in.
    const double width = std::isfinite(c.maxWidth) ? c.maxWidth : 400;
    const int columns = inviteTariffColumns(width);
    // Rounds down to hundredths so that a row cannot exceed the width and push its last tile to
    // the next line. For 640 the four tiles get (640 - 24) / 4 = 154; for 392.73 the two get
    // 192.36 instead of 192.365, which with the gap makes 392.72.
    const double tileWidth = std::floor((width - (columns - 1) * kGap) / columns * 100) / 100;
    ui::WidgetList children;
    for (const InviteTariffOption& option : p.options) children.push_back(tile(option, tileWidth));
    return ui::Wrap::create({.spacing = kGap, .runSpacing = kGap, .children = std::move(children)});
  }});
  ui::WidgetList rows{styledText(texts.tr("invite_tariff_title"), KorvelPalette::white, 16, ui::FontWeight::w700),
                      ui::SizedBox::create({.height = 4}),
                      styledText(texts.tr("invite_tariff_hint"), KorvelPalette::muted, 12),
                      ui::SizedBox::create({.height = 12}),
                      std::move(tiles)};
  // Takes the raw selection, so the sentence can appear while no tile is drawn as selected.
  if (std::optional<InviteTariffSummary> summary = inviteTariffSummary(texts, p.options, p.selected, p.percent)) {
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(ui::Container::create(
        {.key = keyed(kSummaryKey),
         .padding = ui::EdgeInsets::all(10),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.10), .borderRadius = ui::BorderRadius::circular(10)},
         .child = ui::Row::create(
             {.children = {ui::Icon::create({.icon = AppIcons::send, .size = 16, .color = KorvelPalette::caption}),
                           ui::SizedBox::create({.width = 8}),
                           ui::Expanded::create({.child = styledText(texts.tr(summary->key, {{"tariff", summary->tariff},
                                                                                              {"price", summary->price},
                                                                                              {"percent", summary->percent}}),
                                                                     KorvelPalette::caption, 13, ui::FontWeight::w500)})}})}));
  }
  // Stretching gives the tiles and the summary box the full width of the picker.
  return ui::Column::create({.key = keyed(kKey),
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(rows)});
}

}  // namespace korvel::app
