#pragma once

// The three cards of the Draxo protocol: the main port; the fallback pool (a mode selector,
// "draxo-port-mode" with "draxo-mode-multi" and "draxo-mode-only22", one chip per pool port,
// "draxo-pool-port-<port>", and "draxo-pool-all" for a custom pool); and the extra port
// ("edit-slot-1" to add or change it, "remove-slot-1" to remove it, or the note
// "draxo-extra-soon" where the service takes none).
//
//   ui::WidgetList cards = draxoCards({.entry = p, .only22 = only22, .pool = pool, ...}, texts);

#include <cstddef>
#include <functional>
#include <vector>

#include "app/services/port_plans/model/protocol_ports.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct DraxoCardsInput {
  const ProtocolPorts& entry;
  bool only22 = false;
  std::vector<int> pool;
  bool customPool = false;
  bool extraSupported = false;
  std::function<void(std::size_t)> onEdit;
  std::function<void()> onRemoveExtra;
  // The distribution to store: the ports and the port-22-only flag.
  std::function<void(std::vector<int>, bool)> onDistribution;
};

toolkit::ui::WidgetList draxoCards(const DraxoCardsInput& input, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
