#pragma once

// The built-in split tunnelling presets: fixed groups of targets (domains, IPv4 networks in
// CIDR notation, or wildcard suffixes such as "*.local") with the translation keys of their
// name and description. Pages show each list in its order.
//
//   for (const SplitTunnelPreset& preset : recommendedSplitTunnelPresets()) tr(preset.nameKey);
//   if (const SplitTunnelPreset* preset = findSplitTunnelPreset("youtube")) ...

#include <string>
#include <string_view>
#include <vector>

namespace korvel::app {

struct SplitTunnelPreset {
  std::string id;
  std::string nameKey;
  std::string descriptionKey;
  std::vector<std::string> targets;
};

// "streaming", "social_media", "banking_finance": the relay rules page's preset dialog.
const std::vector<SplitTunnelPreset>& generalSplitTunnelPresets();
// "ozon", "wildberries", "gosuslugi", "youtube", "yandex_kinopoisk": the quick chips.
const std::vector<SplitTunnelPreset>& quickSplitTunnelPresets();
// "ru_banks_marketplaces_direct", "ir_banks_services_direct", "blocked_media_ai_vpn",
// "lan_corporate_direct": the recommended chips.
const std::vector<SplitTunnelPreset>& recommendedSplitTunnelPresets();

// The first preset with exactly this id in the general, the quick, then the recommended list;
// null when none has it. The presets live for the whole process.
const SplitTunnelPreset* findSplitTunnelPreset(std::string_view id);

}  // namespace korvel::app
