/*
 * Turns one DraxoCardsInput into the cards for the main port, the fallback pool and the extra
 * port, and turns their taps into calls of the input's callbacks. Taps on the mode selector or a
 * chip go through draxoModeTap or draxoChipTap, and the resulting choice goes to onDistribution.
 * Those handlers work on copies of the flag and the pool taken when the cards are built, so the
 * caller has to build the cards again after a change. Nothing is stored here. Slot 0 of the entry
 * is the main port and slot 1 the extra one.
 */
#include "app/pages/settings/protocol_ports/detail/sections/draxo_cards.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "app/pages/settings/protocol_ports/detail/sections/draxo_pool_choice.h"
#include "app/pages/settings/protocol_ports/detail/sections/two_segments.h"
#include "app/pages/settings/protocol_ports/views/port_card.h"
#include "app/pages/settings/protocol_ports/views/port_chip.h"
#include "app/pages/settings/protocol_ports/views/port_line.h"
#include "app/pages/settings/protocol_ports/views/port_outline_button.h"
#include "app/pages/settings/protocol_ports/views/port_pill.h"
#include "app/pages/settings/protocol_ports/views/port_tag.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kNote{0xFF8A97B3};

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Stretching gives each child the card's full width. A child that should keep its own size has to
// be wrapped, as extraCard does with its pill in an Align.
ui::WidgetPtr column(ui::WidgetList children) {
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(children)});
}

ui::WidgetPtr note(const std::string& text) {
  return ui::Text::create({.data = text, .style = portTextStyle(12, ui::FontWeight::w400, kNote)});
}

ui::WidgetPtr tag(const std::string& text, PortTone tone) {
  return PortTag::create({.text = text, .color = portToneColor(tone)});
}

// The main port is display only: this card has no button and uses none of the callbacks.
ui::WidgetPtr mainCard(const DraxoCardsInput& in, const toolkit::l10n::Localizations& texts) {
  ui::WidgetList row;
  // front() on an empty vector is undefined, so an entry without slots shows the note alone, with
  // neither pill nor gap.
  if (!in.entry.currentSlots.empty()) {
    row.push_back(PortPill::create({.slot = in.entry.currentSlots.front(), .highlight = false, .large = true}));
    row.push_back(ui::SizedBox::create({.width = 12}));
  }
  row.push_back(ui::Expanded::create({.child = note(texts.tr("ports_draxo_main_note"))}));
  return PortCard::create({.icon = AppIcons::hub,
                           .title = texts.tr("ports_draxo_main"),
                           .content = ui::Row::create({.children = std::move(row)})});
}

ui::WidgetPtr poolCard(const DraxoCardsInput& in, const toolkit::l10n::Localizations& texts) {
  // The handlers run long after this function has returned, so they hold copies of the callback
  // and never a reference to `in`, whose `entry` is itself only a reference. Calling an empty
  // std::function throws, hence the test: without a callback a tap does nothing.
  const auto distribute = [on = in.onDistribution](const DraxoPoolChoice& choice) {
    if (on) on(choice.ports, choice.only22);
  };
  ui::WidgetList chips;
  // The chips come from the default ports and not from in.pool. A port in the pool that is not a
  // default has no chip here, and draxoChipTap drops it at the next chip tap.
  for (int port : DraxoPortPlans::kDefaultFallbackPorts()) {
    // While port 22 alone is in force no chip is lit, even if the pool still holds ports. A tap on
    // a chip then starts a new pool of that one port rather than toggling it in the old one.
    const bool selected = !in.only22 && std::find(in.pool.begin(), in.pool.end(), port) != in.pool.end();
    // The port number is part of the key, so a chip keeps its identity by port and not by its
    // place in the row.
    chips.push_back(PortChip::create({.key = key("draxo-pool-port-" + std::to_string(port)),
                                      .label = std::to_string(port) + " TCP",
                                      .selected = selected,
                                      .onPressed = [distribute, port, only22 = in.only22, pool = in.pool] {
                                        distribute(draxoChipTap(port, only22, pool));
                                      }}));
  }
  // Segment 0 is the pool and segment 1 port 22 alone. The labels, the segment keys, `selected`
  // and the `segment == 1` test below all rely on this order and have to change together.
  ui::WidgetList content = {
      TwoSegments::create({.key = key("draxo-port-mode"),
                           .labels = {texts.tr("ports_draxo_mode_multi"), texts.tr("ports_draxo_mode_only22")},
                           .segmentKeys = {"draxo-mode-multi", "draxo-mode-only22"},
                           .selected = in.only22 ? 1 : 0,
                           .onTap =
                               [distribute, only22 = in.only22, pool = in.pool](int segment) {
                                 // A tap on the segment already in force gives no choice, so
                                 // nothing is sent to be stored again.
                                 if (std::optional<DraxoPoolChoice> next = draxoModeTap(segment == 1, only22, pool)) {
                                   distribute(*next);
                                 }
                               }}),
      ui::SizedBox::create({.height = 10}),
      note(texts.tr(in.only22 ? "ports_draxo_only22_body" : "ports_draxo_pool_body")),
      ui::SizedBox::create({.height = 10}),
      ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}),
  };
  // customPool is taken as the caller gives it and not worked out from the pool. It is tested
  // apart from only22, so the button can also appear while port 22 alone is in force.
  if (in.customPool) {
    content.push_back(ui::SizedBox::create({.height = 12}));
    content.push_back(PortOutlineButton::create({.key = key("draxo-pool-all"),
                                                 .icon = AppIcons::sync,
                                                 .label = texts.tr("ports_draxo_pool_select_all"),
                                                 .onPressed = [on = in.onDistribution] {
                                                   // The false flag matters as much as the ports: it
                                                   // also leaves the port-22 mode if that is in force.
                                                   if (on) on(DraxoPortPlans::kDefaultFallbackPorts(), false);
                                                 }}));
  }
  // The order of the tests decides the tag: with both only22 and customPool set, the port-22
  // warning wins over the custom tag.
  ui::WidgetPtr poolTag = in.only22       ? tag(texts.tr("ports_draxo_only22_tag"), PortTone::warning)
                          : in.customPool ? tag(texts.tr("ports_custom"), PortTone::accent)
                                          : tag(texts.tr("ports_default"), PortTone::success);
  return PortCard::create({.icon = AppIcons::tune,
                           .title = texts.tr("ports_draxo_pool_title"),
                           .content = column(std::move(content)),
                           .tag = std::move(poolTag)});
}

ui::WidgetPtr extraCard(const DraxoCardsInput& in, const toolkit::l10n::Localizations& texts) {
  // The extra port is the second current slot. With one slot in the list `extra` is empty, and
  // with two it is a copy of currentSlots[1]; the size test also keeps that index within the
  // vector.
  const std::optional<PortSlot> extra =
      in.entry.currentSlots.size() >= 2 ? std::optional<PortSlot>(in.entry.currentSlots[1]) : std::nullopt;
  ui::WidgetList content;
  if (extra) {
    content.push_back(ui::Align::create({.alignment = ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart),
                                         .child = PortPill::create({.slot = *extra, .highlight = true, .large = true})}));
    content.push_back(ui::SizedBox::create({.height = 10}));
  }
  content.push_back(note(texts.tr("ports_draxo_extra_body")));
  content.push_back(ui::SizedBox::create({.height = 12}));
  // An extra port that exists is still shown by its pill when the service takes none, but then it
  // can be neither changed nor removed from this card.
  if (in.extraSupported) {
    content.push_back(PortOutlineButton::create({.key = key("edit-slot-1"),
                                                 .icon = extra ? AppIcons::edit : ui::Icons::add,
                                                 .label = texts.tr(extra ? "ports_port_change" : "ports_draxo_extra_add"),
                                                 .onPressed = [on = in.onEdit] {
                                                   // The index is 1 for adding as well as for changing.
                                                   // When adding, currentSlots has no element 1 yet, so
                                                   // the handler must not read that slot without
                                                   // checking the size.
                                                   if (on) on(1);
                                                 }}));
    // Removal is offered only for an extra port that exists. It has its own callback without an
    // index, as there is just this one slot to remove.
    if (extra) {
      content.push_back(ui::SizedBox::create({.height = 8}));
      content.push_back(PortOutlineButton::create({.key = key("remove-slot-1"),
                                                   .icon = AppIcons::deleteOutline,
                                                   .label = texts.tr("ports_reset_all"),
                                                   .onPressed = [on = in.onRemoveExtra] {
                                                     if (on) on();
                                                   }}));
    }
  } else {
    content.push_back(PortLine::create({.key = key("draxo-extra-soon"),
                                        .icon = AppIcons::schedule,
                                        .text = texts.tr("ports_draxo_extra_soon")}));
  }
  // The tag depends only on whether an extra port exists, not on extraSupported.
  return PortCard::create({.icon = AppIcons::addCircleOutline,
                           .title = texts.tr("ports_draxo_extra"),
                           .content = column(std::move(content)),
                           .tag = extra ? tag(texts.tr("ports_custom"), PortTone::accent)
                                        : tag(texts.tr("ports_draxo_extra_none"), PortTone::neutral)});
}

}  // namespace

// The list's order is the order of the cards: main port, pool, extra port.
ui::WidgetList draxoCards(const DraxoCardsInput& input, const toolkit::l10n::Localizations& texts) {
  return {mainCard(input, texts), poolCard(input, texts), extraCard(input, texts)};
}

}  // namespace korvel::app
