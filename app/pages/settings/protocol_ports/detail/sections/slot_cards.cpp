/*
 * Makes one card for each current slot of a protocol and decides which tag, notes and button it
 * carries. slotIsCustom compares a slot with the default at the same index, and slotCards uses the
 * answer for the tag and the pill's highlight. A fixed slot is never marked as custom and has no
 * button; for the others a tap hands the slot's index to onEdit.
 */
#include "app/pages/settings/protocol_ports/detail/sections/slot_cards.h"

#include <string>
#include <utility>

#include "app/pages/settings/protocol_ports/views/port_card.h"
#include "app/pages/settings/protocol_ports/views/port_outline_button.h"
#include "app/pages/settings/protocol_ports/views/port_pill.h"
#include "app/pages/settings/protocol_ports/views/port_tag.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

bool slotIsCustom(const ProtocolPorts& entry, std::size_t index) {
  // This test comes first because it also keeps defaults[index] below within range. With one
  // default and two current slots, index 1 counts as custom.
  if (index >= entry.defaults.size()) return true;
  // An index that has a default but no current slot gives false, as there is nothing that could
  // differ.
  return index < entry.currentSlots.size() && !(entry.currentSlots[index] == entry.defaults[index]);
}

// An entry without current slots gives an empty list.
ui::WidgetList slotCards(const ProtocolPorts& entry, const toolkit::l10n::Localizations& texts,
                         const std::function<void(std::size_t)>& onEdit) {
  const ui::Color note{0xFF8A97B3};
  ui::WidgetList cards;
  for (std::size_t i = 0; i < entry.currentSlots.size(); ++i) {
    const PortSlot& slot = entry.currentSlots[i];
    const bool custom = slotIsCustom(entry, i);
    std::string title = texts.tr("ports_port_title");
    // The transports are added only to tell several cards apart; a single slot keeps the plain
    // title.
    if (entry.currentSlots.size() >= 2) title += " · " + slot.protoLabel();

    ui::WidgetPtr tag;
    // For a fixed slot the tag stays null and is passed to the card like that.
    if (!slot.fixed) {
      tag = PortTag::create({.text = texts.tr(custom ? "ports_custom" : "ports_default"),
                             .color = portToneColor(custom ? PortTone::accent : PortTone::neutral)});
    }
    // The column below stretches its children, so Align keeps the pill at its own size at the
    // start edge.
    ui::WidgetList content = {ui::Align::create(
        {.alignment = ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart),
         .child = PortPill::create({.slot = slot, .highlight = custom && !slot.fixed, .large = true})})};
    // A single port has port == end and gets no hint. This test is separate from the one for fixed
    // slots, so a fixed range carries both notes.
    if (slot.port < slot.end) {
      content.push_back(ui::SizedBox::create({.height = 10}));
      content.push_back(ui::Text::create({.data = texts.tr("ports_range_hint"), .style = portTextStyle(12, ui::FontWeight::w400, note)}));
    }
    if (slot.fixed) {
      content.push_back(ui::SizedBox::create({.height = 10}));
      content.push_back(ui::Text::create({.data = texts.tr("ports_ikev2_locked"), .style = portTextStyle(12, ui::FontWeight::w400, note)}));
    } else {
      content.push_back(ui::SizedBox::create({.height = 12}));
      content.push_back(PortOutlineButton::create({.key = ui::ValueKey<std::string>::make("edit-slot-" + std::to_string(i)),
                                                   .icon = AppIcons::edit,
                                                   .label = texts.tr("ports_port_change"),
                                                   .onPressed = [onEdit, i] {
                                                     // The index is captured by value because `i` changes
                                                     // with the loop. It counts within currentSlots as
                                                     // they were at build time, so the handler should
                                                     // expect that the list may have changed since.
                                                     if (onEdit) onEdit(i);
                                                   }}));
    }
    cards.push_back(PortCard::create({.icon = AppIcons::hub,
                                      .title = std::move(title),
                                      .content = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                     .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                     .children = std::move(content)}),
                                      .tag = std::move(tag)}));
  }
  return cards;
}

}  // namespace korvel::app
