#pragma once

// The card of a protocol's fallback ports: one small pill per port, each a single UDP port,
// and a note on what they are for.
//
//   ui::WidgetPtr card = fallbackCard(entry.fallback, texts);

#include <vector>

#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr fallbackCard(const std::vector<int>& fallback, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
