/*
 * Builds the card of one entry option: its radio mark, name and description, then the price if it
 * is available or the reason if it is not. The card keeps no state. Its properties decide what it
 * shows, and a tap only calls the handler the page passed in, after which the page builds the card
 * anew. Amounts and period texts come from the shared order helpers, so the card and the page's
 * pay button agree on the price.
 */
#include "app/pages/pair_entry/view/pair_entry_option_card.h"

#include <optional>
#include <string>

#include "app/pages/pair_entry/order/pair_entry_order.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(const std::string& key) { return ui::ValueKey<std::string>::make(key); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// Any kind that is neither personal nor shared is named as free, as in the description below, so a
// new kind needs a branch in both.
const char* nameKey(EntryKind kind) {
  if (kind == EntryKind::personal) return "pe_kind_personal";
  if (kind == EntryKind::shared) return "pe_kind_shared";
  return "pe_kind_free";
}

std::string description(const EntryOption& option, const toolkit::l10n::Localizations& texts) {
  if (option.kind == EntryKind::personal) return texts.tr("pe_kind_personal_desc");
  if (option.kind == EntryKind::shared) return texts.tr("pe_kind_shared_desc");
  // An option without a speed limit is described with 10; one that says 25 shows 25.
  return texts.tr("pe_kind_free_desc", {{"mbps", std::to_string(option.speedLimitMbps.value_or(10))}});
}

// Three outcomes: a paid option in a store install gets a fixed text without an amount, a free one
// gets the word for free alone, and any other gets its amount, its period and, with a promo, the
// list price and the code. For 399 RUB over 3 months with a promo of 199, the line reads 199 RUB,
// the period, then 399 RUB struck through.
ui::WidgetPtr priceBlock(const EntryOption& option, bool storeInstall, const toolkit::l10n::Localizations& texts) {
  const std::optional<EntryMoney> price = effectivePrice(option);
  // Judged by the price and not by the kind, so a shared option at 0 minor units counts as free
  // too.
  const bool free = isFreePrice(price);
  // Returns before any amount or promo is added. A free option goes on, as it reads the same in a
  // store install.
  if (storeInstall && !free) {
    return ui::Text::create({.key = keyed(pairEntryKindKey("price", option.kind)),
                             .data = texts.tr("pe_store_price"),
                             .style = style(KorvelPalette::caption, 14)});
  }
  ui::WidgetList line{ui::Text::create({.key = keyed(pairEntryKindKey("price", option.kind)),
                                        .data = free ? texts.tr("pe_free_price") : price->label(),
                                        .style = style(KorvelPalette::white, 17, ui::FontWeight::w700)})};
  if (!free) {
    line.push_back(ui::Text::create({.data = pairEntryPeriodLabel(option, texts), .style = style(KorvelPalette::muted, 13)}));
    // The list price is shown only beside a promo that replaces it, and only if the option has one
    // to show.
    if (option.promo.applied && option.price) {
      ui::TextStyle struck = style(KorvelPalette::dimCaption, 13);
      struck.decoration = ui::TextDecoration::lineThrough;
      line.push_back(ui::Text::create(
          {.key = keyed(pairEntryKindKey("list-price", option.kind)), .data = option.price->label(), .style = struck}));
    }
  }
  ui::WidgetList block{ui::Wrap::create({.spacing = 8,
                                         .runSpacing = 2,
                                         .crossAxisAlignment = ui::WrapCrossAlignment::center,
                                         .children = std::move(line)})};
  // Sits under the price line instead of in it, so a long code does not push the amounts apart. A
  // promo without a code leaves its place in the text empty.
  if (!free && option.promo.applied) {
    block.push_back(ui::SizedBox::create({.height = 4}));
    block.push_back(ui::Text::create({.key = keyed(pairEntryKindKey("discount", option.kind)),
                                      .data = texts.tr("pe_promo_applied", {{"code", option.promo.code.value_or("")}}),
                                      .style = style(ui::Color(0xFF78D6A2), 13, ui::FontWeight::w600)}));
  }
  return ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min, .crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(block)});
}

}  // namespace

// For example, "list-price" and the shared kind give "pair-entry-list-price-shared". The tests
// find the cards and their parts by these keys, so a change to the pattern has to be made there
// too.
std::string pairEntryKindKey(const char* part, EntryKind kind) {
  return "pair-entry-" + std::string(part) + "-" + std::string(wireName(kind));
}

// Everything is gathered into one list from top to bottom and then wrapped: the surface first, the
// tap around it, the dimming if needed, and the key outermost.
ui::WidgetPtr EntryOptionCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const EntryOption& option = props.option;
  ui::WidgetList title{ui::Icon::create({.icon = props.selected ? AppIcons::radioChecked : AppIcons::radioUnchecked,
                                         .size = 22,
                                         .color = props.selected ? KorvelPalette::accent : KorvelPalette::muted}),
                       ui::SizedBox::create({.width = 10}),
                       ui::Flexible::create({.child = ui::Text::create({.data = texts.tr(nameKey(option.kind)),
                                                                        .style = style(KorvelPalette::white, 17, ui::FontWeight::w700),
                                                                        .maxLines = 1,
                                                                        .overflow = ui::TextOverflow::ellipsis})})};
  // Does not depend on availability, so an unavailable option can carry the badge as well.
  if (option.recommended) {
    title.push_back(ui::SizedBox::create({.width = 8}));
    title.push_back(ui::Container::create(
        {.key = keyed("pair-entry-recommended"),
         .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 2}),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withAlpha(0x40),
                                         .borderRadius = ui::BorderRadius::circular(8)},
         .child = ui::Text::create({.data = texts.tr("pe_recommended"), .style = style(KorvelPalette::caption, 11, ui::FontWeight::w700)})}));
  }
  ui::WidgetList parts{ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::center, .children = std::move(title)}),
                       ui::SizedBox::create({.height = 6}),
                       ui::Text::create({.data = description(option, texts), .style = style(KorvelPalette::caption, 13)})};
  // Only a personal entry names its region. If none of its regions is available the line is left
  // out, although the option may list some.
  if (option.kind == EntryKind::personal) {
    if (const std::optional<EntryRegion> region = option.firstAvailableRegion()) {
      parts.push_back(ui::SizedBox::create({.height = 4}));
      parts.push_back(ui::Text::create(
          {.data = texts.tr("pe_region", {{"region", region->name(props.language)}}), .style = style(KorvelPalette::muted, 13)}));
    }
  }
  parts.push_back(ui::SizedBox::create({.height = 10}));
  // Either the price or the reason, never both, so an option that cannot be had shows no amount.
  if (option.available) {
    parts.push_back(priceBlock(option, props.storeInstall, texts));
  } else {
    parts.push_back(ui::Text::create({.key = keyed(pairEntryKindKey("unavailable", option.kind)),
                                      .data = pairEntryUnavailableText(option.unavailableReason, texts),
                                      .style = style(KorvelPalette::warning, 13, ui::FontWeight::w600)}));
  }
  // The selected card differs by its tint, its border colour and a border of 2 instead of 1, in
  // addition to the radio mark.
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = props.selected ? KorvelPalette::accent.withAlpha(0x26) : KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = props.selected ? KorvelPalette::accent
                                                                                          : ui::Color(0x26FFFFFF),
                                                                  .width = props.selected ? 2.0 : 1.0}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(parts)})});
  // Availability is checked here as well, so an unavailable card stays without a tap even if its
  // caller passes a handler.
  ui::WidgetPtr card = pressable({.onPressed = option.available ? props.onTap : std::function<void()>(), .ringRadius = 16},
                                 std::move(face));
  // Dims the whole card, the reason included, so this has to wrap the finished card and not just
  // its price.
  if (!option.available) card = ui::Opacity::create({.opacity = 0.6, .child = std::move(card)});
  // The key sits on an outer container, so it is found in the same place whether or not the card
  // is dimmed.
  return ui::Container::create({.key = keyed(pairEntryKindKey("option", option.kind)), .child = std::move(card)});
}

}  // namespace korvel::app
