#pragma once

// The masking card of the Korvel protocol: whether the service's obfuscation parameters are
// the standard or a custom set ("mask-state", a display that does not react to taps; neither
// is marked before the parameters are known) and the link "mask-advanced" to their page.
//
//   ui::WidgetPtr card = maskingCard(awg, texts, [this] { openAdvanced(); });

#include <functional>
#include <optional>

#include "app/models/korvel_awg_params.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr maskingCard(const std::optional<KorvelAWGParams>& awg, const toolkit::l10n::Localizations& texts,
                                   const std::function<void()>& onAdvanced);

}  // namespace korvel::app
