#pragma once

// The texts of a service's activity: its title and detail keys, the timing line
// ("5 min left", "late by 3 min", "2 min elapsed"), a wait in days, hours and minutes, the
// accent colour (blue, orange once late) and the activity of a service now.
//
//   std::optional<VpnActivity> a = vpnActivityOf(*service);
//   std::string title = texts.tr(operationTitleKey(*a));
//   std::optional<std::string> line = operationTimingLine(*a, texts);

#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/models/vpn_activity.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app {

inline constexpr toolkit::ui::Color kOperationAccent{0xFF6F93FF};
inline constexpr toolkit::ui::Color kOperationLateAccent{0xFFFFA25C};

// The activity of the service at the page clock's time (see VpnActivity::of).
std::optional<VpnActivity> vpnActivityOf(const ActiveService& service);

std::string operationTitleKey(const VpnActivity& activity);
std::string operationDetailKey(const VpnActivity& activity);
std::optional<std::string> operationTimingLine(const VpnActivity& activity, const toolkit::l10n::Localizations& texts);
toolkit::ui::Color operationAccent(const VpnActivity& activity);

// A wait as "1 d 2 h", "3 h 5 min" or "0 min" (negative counts as zero; minutes are
// dropped once a day is reached).
std::string formatProvisioningWait(ActivityDuration wait, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
