#pragma once

// How a share-load zone looks and reads: its colour (an unmeasured load takes the muted
// blue), its label key and its advice key. Shared by the share-load card, strip and bar.
//
//   ui::Color c = shareLoadColor(load);               // the current zone's, or muted blue
//   texts.tr(shareLoadZoneLabelKey(ShareLoadZone::red))   // "share_load_zone_red"

#include "app/widgets/share/load/share_load_figures.h"
#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app {

namespace ShareLoadColors {
inline constexpr toolkit::ui::Color green{0xFF34C77B};
inline constexpr toolkit::ui::Color yellow{0xFFF5C242};
inline constexpr toolkit::ui::Color red{0xFFFF5A5F};
// An unmeasured load.
inline constexpr toolkit::ui::Color unmeasured{0xFF6F8FD6};
}  // namespace ShareLoadColors

toolkit::ui::Color shareLoadZoneColor(ShareLoadZone zone);
// The current zone's colour when the load is measured, else the muted blue.
toolkit::ui::Color shareLoadColor(const ShareLoadFigures& load);
// "share_load_zone_green", "share_load_zone_yellow", "share_load_zone_red".
const char* shareLoadZoneLabelKey(ShareLoadZone zone);
// "share_load_advice_green", "share_load_advice_yellow", "share_load_advice_red".
const char* shareLoadAdviceKey(ShareLoadZone zone);

}  // namespace korvel::app
