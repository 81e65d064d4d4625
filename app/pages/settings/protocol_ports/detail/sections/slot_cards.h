#pragma once

// The port cards of a protocol, one per current slot: the slot's title (with its transports
// when the protocol has several slots), a tag saying default or custom (none for a fixed
// slot), the slot's pill, a note for a range or a fixed slot, and for a movable slot the
// change button ("edit-slot-<i>").
//
//   ui::WidgetList cards = slotCards(entry, texts, [this](std::size_t i) { editSlot(i); });

#include <cstddef>
#include <functional>

#include "app/services/port_plans/model/protocol_ports.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// Whether the slot at `index` differs from the entry's defaults (or has none to compare).
bool slotIsCustom(const ProtocolPorts& entry, std::size_t index);

toolkit::ui::WidgetList slotCards(const ProtocolPorts& entry, const toolkit::l10n::Localizations& texts,
                                  const std::function<void(std::size_t)>& onEdit);

}  // namespace korvel::app
