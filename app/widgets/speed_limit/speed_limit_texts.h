#pragma once

// The translated texts of speed limits that several screens show, rates in Mbit/s.
//
//   speedLimitStateText(texts, SpeedLimitState::pending)   // "speed_limit_state_pending"
//   speedLimitValueText(texts, 8000, 1500)                 // "↓ 8 · ↑ 1.5 Mbit/s"
//   speedLimitValueText(texts, std::nullopt, std::nullopt) // "speed_limit_mode_unlimited"
//   speedLimitSummary(texts, device.limit, texts.tr("speed_limit_mode_inherit_guest"))

#include <cstdint>
#include <optional>
#include <string>

#include "app/models/speed_limit.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The text of "speed_limit_state_" and the state's name.
std::string speedLimitStateText(const toolkit::l10n::Localizations& texts, SpeedLimitState state);

// "↓ " and the download, "↑ " and the upload (those given) joined by " · ", then a blank and
// "speed_unit"; neither given: "speed_limit_mode_unlimited".
std::string speedLimitValueText(const toolkit::l10n::Localizations& texts, const std::optional<std::int64_t>& downloadKbps,
                                const std::optional<std::int64_t>& uploadKbps);

// limit: its value text; unlimited: "speed_limit_mode_unlimited"; inherit: the label, or
// "speed_limit_mode_unlimited" without one.
std::string speedLimitSummary(const toolkit::l10n::Localizations& texts, const SpeedLimit& limit,
                              const std::optional<std::string>& inheritLabel = std::nullopt);

}  // namespace korvel::app
