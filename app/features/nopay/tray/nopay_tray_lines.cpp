/*
 * Turns the home view into tray lines in two steps: first a reduced tray view, then the translated
 * texts. The second step can be called directly with a hand-made tray view. Stage ownership is
 * checked first and gives no lines at all; the status and the turn-off action then depend on their
 * own conditions.
 */
#include "app/features/nopay/tray/nopay_tray_lines.h"

#include <algorithm>
#include <utility>

namespace korvel::app {

NopayTrayView nopayTrayView(const NopayHomeView& view) {
  NopayTrayView tray;
  tray.stageOwnsTunnel = view.stage == NopayHomeStage::picking || view.stage == NopayHomeStage::running ||
                         view.stage == NopayHomeStage::vpnOff;
  tray.running = view.stage == NopayHomeStage::running;
  tray.connected = view.look == NopayTunnelLook::connected;
  tray.placeLabel = view.exit.label();
  if (view.entry) {
    // Empty names stay unset, which is what lets the line builder fall back from city to country.
    if (!view.entry->cityName.empty()) tray.entryCity = view.entry->cityName;
    if (!view.entry->countryName.empty()) tray.entryCountry = view.entry->countryName;
  }
  // A negative remainder becomes 0 s, while an unknown one stays unset; neither produces a status.
  if (view.remainingSeconds) tray.left = std::chrono::seconds(std::max<std::int64_t>(0, *view.remainingSeconds));
  return tray;
}

std::optional<NopayTrayLines> nopayTrayLines(const NopayHomeView& view, NopayTurnOff turnOff,
                                             const toolkit::l10n::Localizations& texts) {
  return nopayTrayLines(nopayTrayView(view), std::move(turnOff), texts);
}

std::optional<NopayTrayLines> nopayTrayLines(const NopayTrayView& view, NopayTurnOff turnOff,
                                             const toolkit::l10n::Localizations& texts) {
  if (!view.stageOwnsTunnel) return std::nullopt;
  NopayTrayLines lines;
  lines.location = view.placeLabel;
  const std::optional<std::string>& entry = view.entryCity ? view.entryCity : view.entryCountry;
  if (entry && !entry->empty()) {
    const std::string row = texts.tr("row_entry", {{"city", *entry}});
    // The separator appears only between two parts, so an empty place leaves the entry row alone.
    lines.location = lines.location.empty() ? row : lines.location + " \u00B7 " + row;
  }
  if (view.running && view.connected && view.left && *view.left >= std::chrono::seconds(1)) {
    // Whole minutes, counted up: 61 s left reads as 2 minutes.
    const auto minutes = (view.left->count() + 59'999) / 60'000;
    lines.statusLabel = texts.tr("tray_status", {{"minutes", std::to_string(minutes)}});
  }
  // Depends on running alone: turn-off is offered while still connecting too.
  if (view.running) lines.turnOff = std::move(turnOff);
  return lines;
}

}  // namespace korvel::app
