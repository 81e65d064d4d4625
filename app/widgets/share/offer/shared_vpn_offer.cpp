/*
 * Draws the tariff choice purely from its props: a tap just runs the caller's callback, and the
 * look changes when the caller rebuilds with new flags. build() makes the discount badge first,
 * because it goes into the SHARED tab, then the tabs, the texts of the chosen tariff and the note,
 * and stacks them in a column. A set freeSelected outranks sharedSelected at each of these steps,
 * so the two flags may both be true. A tab is disabled by giving it an empty callback; there is no
 * separate flag for that.
 */
#include "app/widgets/share/offer/shared_vpn_offer.h"

#include <utility>
#include <vector>

#include "app/models/free_tier/free_fact_texts.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/styled_text.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// The fact chip of the personal and shared tariffs; facts of the free tier use FreeChip instead.
ui::WidgetPtr chip(const std::string& text) {
  return ui::Container::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 4}),
                                .decoration = ui::BoxDecoration{.color = KorvelPalette::white.withOpacity(0.06),
                                                                .border = ui::Border::all({.color = KorvelPalette::muted.withOpacity(0.3)}),
                                                                .borderRadius = ui::BorderRadius::circular(7)},
                                .child = ui::Text::create({.data = text, .style = style(KorvelPalette::caption, 11, ui::FontWeight::w500)})});
}

// One tab of the row. It returns an Expanded, so it has to be a direct child of a Row or another
// flex. An empty onTap makes the tab inert, and a null badge leaves the label alone.
ui::WidgetPtr tab(const char* k, const char* label, bool selected, std::function<void()> onTap, ui::WidgetPtr badge = nullptr) {
  // Must be read before onTap is moved into the gesture detector at the end, as a moved-from
  // function no longer tells whether it was set.
  const bool enabled = static_cast<bool>(onTap);
  // Selection goes before availability: a chosen tab stays white even when it cannot be tapped,
  // and the dim colour is left for tabs that are neither chosen nor enabled.
  const ui::Color color = selected ? KorvelPalette::white : (enabled ? KorvelPalette::muted : KorvelPalette::dimCaption);
  // The label gives way when space is short: it scales down on one line, while the badge next to
  // it keeps its size.
  ui::WidgetList row{ui::Flexible::create({.child = ui::FittedBox::create(
                                               {.fit = ui::BoxFit::scaleDown,
                                                .child = ui::Text::create({.data = label,
                                                                           .style = style(color, 14, ui::FontWeight::w700),
                                                                           .maxLines = 1})})})};
  if (badge) {
    row.push_back(ui::SizedBox::create({.width = 6}));
    row.push_back(std::move(badge));
  }
  ui::WidgetPtr face = ui::Container::create(
      {.alignment = ui::Alignment::center,
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8})),
       .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::accentFace : KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = selected ? KorvelPalette::accent
                                                                                    : KorvelPalette::muted.withOpacity(0.25)}),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .height = SharedVpnOffer::kTabHeight,
       .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                 .mainAxisSize = ui::MainAxisSize::min,
                                 .children = std::move(row)})});
  // Tabs divide what the 8-wide gaps leave over. In a row of 368, two tabs get 180 each and three
  // get about 117. The focus ring repeats the face's corner radius of 12, so change the two
  // together.
  return ui::Expanded::create({.child = ui::Semantics::create(
                                   {.button = true,
                                    .selected = selected,
                                    .child = TvFocusRing::create({.borderRadius = 12,
                                                                  .child = ui::GestureDetector::create(
                                                                      {.key = keyed(k), .onTap = std::move(onTap), .child = std::move(face)})})})});
}

}  // namespace

ui::WidgetPtr SharedVpnOffer::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Returns an empty function when there is no onTariff, which tab() takes as disabled. The
  // returned callback holds its own copy of onTariff rather than this, because it lives on in the
  // widget tree after build() has ended.
  auto choose = [this](bool shared) -> std::function<void()> {
    if (!props.onTariff) return {};
    return [onTariff = props.onTariff, shared] { onTariff(shared); };
  };
  ui::WidgetPtr badge;
  // The badge depends on a value being present, not on its size, so a caller without a discount
  // must pass nullopt and not 0.
  if (props.discountPercent) {
    const std::string percent = std::to_string(*props.discountPercent);
    // On the highlighted SHARED tab an accent-coloured badge would blend into the accent face, so
    // the colours are swapped. With the free tier chosen the tab is not highlighted, and the usual
    // colours stay even if sharedSelected is set.
    const bool inverted = props.sharedSelected && !props.freeSelected;
    // The spoken label replaces the badge's own text; without excludeSemantics a screen reader
    // could also get the bare minus sign and number.
    badge = ui::Semantics::create(
        {.excludeSemantics = true,
         .label = texts.tr("shared_vpn_discount_accessibility", {{"percent", percent}}),
         .child = ui::Container::create(
             {.key = keyed(kDiscountKey),
              .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 6, .vertical = 2})),
              .decoration = ui::BoxDecoration{.color = inverted ? KorvelPalette::white : KorvelPalette::accent,
                                              .borderRadius = ui::BorderRadius::circular(6)},
              // A minus sign before the number in every language, also right to left.
              .child = ui::Directionality::create(
                  {.textDirection = ui::TextDirection::ltr,
                   .child = ui::Text::create({.data = "\u2212" + percent + "%",
                                              .style = style(inverted ? KorvelPalette::accentFace : KorvelPalette::white, 11,
                                                             ui::FontWeight::w700)})})})});
  }
  // PERSONAL is the choice when neither flag is set. SHARED can be highlighted and disabled at the
  // same time: sharedSelectable takes away its callback, not its selection.
  ui::WidgetList tabs{tab(kPersonalKey, "PERSONAL", !props.freeSelected && !props.sharedSelected, choose(false)),
                      ui::SizedBox::create({.width = 8}),
                      tab(kSharedKey, "SHARED", !props.freeSelected && props.sharedSelected,
                          props.sharedSelectable ? choose(true) : std::function<void()>(), std::move(badge))};
  if (props.onFree) {
    tabs.push_back(ui::SizedBox::create({.width = 8}));
    tabs.push_back(tab(kFreeKey, "FREE", props.freeSelected, props.onFree));
  }

  std::string subtitle;
  std::vector<std::string> facts;
  // Tested in the same order as the tabs' selection, so the texts match the highlighted tab. The
  // limits are passed on as an optional, since they may be absent.
  if (props.freeSelected) {
    subtitle = freeOfferSubtitle(texts, props.freeLimits);
    facts = freeFactChips(texts, props.freeLimits);
  } else if (props.sharedSelected) {
    subtitle = texts.tr("shared_vpn_selected_subtitle");
    facts = {texts.tr("shared_vpn_draxo_only"), texts.tr("shared_vpn_ten_clients"), texts.tr("shared_vpn_shared_ip")};
  } else {
    subtitle = texts.tr("shared_vpn_personal_subtitle");
    facts = {texts.tr("shared_vpn_dedicated_chip"), texts.tr("shared_vpn_protocols_chip")};
  }
  ui::WidgetList chips;
  for (const std::string& fact : facts) chips.push_back(props.freeSelected ? FreeChip::create({.text = fact}) : chip(fact));

  // Chips wrap onto further lines when the width runs out, so their number and the length of a
  // translation are free to vary.
  ui::WidgetList rows{ui::Row::create({.children = std::move(tabs)}), ui::SizedBox::create({.height = 10}),
                      styledText(subtitle, KorvelPalette::white.withOpacity(0.85), 13, ui::FontWeight::w400, ui::TextAlign::start,
                                 keyed(kSubtitleKey)),
                      ui::SizedBox::create({.height = 8}),
                      ui::Wrap::create({.key = keyed(kChipsKey), .spacing = 6, .runSpacing = 6, .children = std::move(chips)})};
  // The note also appears while PERSONAL is chosen, to explain why SHARED does not react; it goes
  // away with the free tier. storeCheckout changes the wording and nothing else.
  if (!props.sharedSelectable && !props.freeSelected) {
    rows.push_back(ui::SizedBox::create({.height = 8}));
    rows.push_back(styledText(texts.tr(props.storeCheckout ? "shared_vpn_store_unavailable" : "shared_vpn_unavailable"),
                              KorvelPalette::muted, 12, ui::FontWeight::w400, ui::TextAlign::start, keyed(kNoteKey)));
  }
  // Stretching hands the full width to the row of tabs, which they then share out; the height
  // stays at what the content needs.
  return ui::Column::create({.key = keyed(kKey),
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(rows)});
}

}  // namespace korvel::app
