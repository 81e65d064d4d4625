/*
 * Turns speed limit states, rates in kbit/s and whole limits into translated lines. The summary
 * chooses by mode and passes a limit's rates on to the value text, which has its own answer for no
 * rates. Nothing is stored, so the functions can be called in any order.
 */
#include "app/widgets/speed_limit/speed_limit_texts.h"

#include "app/models/speed_limit_units.h"

namespace korvel::app {

namespace {

constexpr const char* kUnlimitedKey = "speed_limit_mode_unlimited";

}  // namespace

std::string speedLimitStateText(const toolkit::l10n::Localizations& texts, SpeedLimitState state) {
  return texts.tr("speed_limit_state_" + std::string(speedLimitStateName(state)));
}

std::string speedLimitValueText(const toolkit::l10n::Localizations& texts, const std::optional<std::int64_t>& downloadKbps,
                                const std::optional<std::int64_t>& uploadKbps) {
  if (!downloadKbps && !uploadKbps) return texts.tr(kUnlimitedKey);
  std::string text;
  if (downloadKbps) text = "\u2193 " + speedLimitKbpsToMbps(*downloadKbps);
  // The separator appears only after a download part: 1500 alone gives "↑ 1.5", with 8000 before
  // it "↓ 8 · ↑ 1.5".
  if (uploadKbps) text += (text.empty() ? "" : " \u00b7 ") + std::string("\u2191 ") + speedLimitKbpsToMbps(*uploadKbps);
  return text + " " + texts.tr("speed_unit");
}

std::string speedLimitSummary(const toolkit::l10n::Localizations& texts, const SpeedLimit& limit,
                              const std::optional<std::string>& inheritLabel) {
  switch (limit.mode) {
    case SpeedLimitMode::limit:
      return speedLimitValueText(texts, limit.downloadKbps, limit.uploadKbps);
    case SpeedLimitMode::unlimited:
      return texts.tr(kUnlimitedKey);
    case SpeedLimitMode::inherit:
      break;
  }
  // Reached through the inherit case.
  return inheritLabel ? *inheritLabel : texts.tr(kUnlimitedKey);
}

}  // namespace korvel::app
