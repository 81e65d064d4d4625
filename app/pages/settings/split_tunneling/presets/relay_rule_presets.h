#pragma once

// The preset actions of the relay routing rules page: many rules at once from a built-in
// split preset, through the preset dialog, the preset chips, the domestic-direct card and the
// Android Auto chip. Every rule they add belongs to the first owned service and has the
// action direct; none of them does anything without an owned service.
//
//   applyRelayPreset(page.self()).ignore();                          // the dialog, then apply
//   applyRelayPresetWithDestination(page.self(), "youtube", exitId).ignore();
//   bool on = isRuDirectPresetActive(page);                          // the card's mark
//
// A preset target that already has a site rule (the same target by sameTarget) changes that
// rule instead of adding a second one. In backend mode a target that has only a hidden relay
// rule with exactly its text asks first whether the preset may overwrite it; a cancel counts
// as a skip. Invalid preset targets are skipped silently.

#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SplitTunnelingPageState;

// The Android Auto application, sent around the tunnel by its chip.
inline constexpr const char* kRelayAndroidAutoPackage = "com.google.android.projection.gearhead";
// The domestic-direct card's preset.
inline constexpr const char* kRelayRuDirectPresetId = "ru_banks_marketplaces_direct";
// The recommended preset whose chip sends its targets through a foreign exit.
inline constexpr const char* kRelayViaVpnPresetId = "blocked_media_ai_vpn";
// The quick preset whose chip sends its targets through the first exit.
inline constexpr const char* kRelayYoutubePresetId = "youtube";

toolkit::async::Task<void> applyRelayPreset(std::shared_ptr<SplitTunnelingPageState> page);
// A preset id that the catalogue does not know does nothing.
toolkit::async::Task<void> applyRelayPresetWithDestination(std::shared_ptr<SplitTunnelingPageState> page,
                                                           std::string presetId,
                                                           std::optional<std::string> destinationServiceId);
bool isRuDirectPresetActive(const SplitTunnelingPageState& page);
toolkit::async::Task<void> toggleRuDirectPreset(std::shared_ptr<SplitTunnelingPageState> page);
toolkit::async::Task<void> applyAndroidAutoDirectPreset(std::shared_ptr<SplitTunnelingPageState> page);

// The destination a preset chip applies its preset with: for kRelayViaVpnPresetId the first
// foreign exit of the own service's exits (else the first), for kRelayYoutubePresetId the first
// exit; none for the others and when there is no exit.
std::optional<std::string> presetChipDestination(const SplitTunnelingPageState& page, const std::string& presetId);

}  // namespace korvel::app
