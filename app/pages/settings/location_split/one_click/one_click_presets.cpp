/*
 * Turns a tap on a ready-made preset into changes of the page's split configuration. A built-in
 * list is first stored as a custom preset, then a rule naming that preset, or the country preset
 * in its place, sends it "direct" or through a service. The page-level functions make their edits
 * inside one rebuild, while the helpers work on the plain configuration. Rules refer to presets by
 * id, so both sides have to use the same "custom:" form.
 */
#include "app/pages/settings/location_split/one_click/one_click_presets.h"

#include <algorithm>
#include <utility>

#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/services/split_exits/split_tunnel_presets.h"
#include "app/services/split_tunnel/validation/split_target_validation.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

constexpr const char* kRuBanksPresetId = "ru_banks_marketplaces_direct";
constexpr const char* kIrBanksPresetId = "ir_banks_services_direct";
constexpr const char* kBlockedMediaPresetId = "blocked_media_ai_vpn";
constexpr const char* kRuDirectCardTitleKey = "split_tunnel_ru_direct_card_title";

bool hasPresetId(const std::vector<TrafficPreset>& presets, const std::string& id) {
  return std::any_of(presets.begin(), presets.end(), [&id](const TrafficPreset& preset) { return preset.id == id; });
}

// The preset may come from the page's library or already stand in the configuration; either is
// enough for a rule to name it.
bool hasCountryPreset(const LocationSplitPageState& page, const std::string& id) {
  return hasPresetId(page.presetLibrary(), id) || hasPresetId(page.c.presets, id);
}

void removeRules(LocationSplitConfig& config, const std::string& presetId) {
  std::erase_if(config.rules, [&presetId](const TrafficRule& rule) { return rule.presetId == presetId; });
}

// Every rule of the preset goes; one rule with the destination stands first.
void putRuleOnTop(LocationSplitConfig& config, const std::string& presetId, std::string destination) {
  // Erasing first also folds duplicates: rules a, p, b, p become p, a, b.
  removeRules(config, presetId);
  config.rules.insert(config.rules.begin(), TrafficRule{.destination = std::move(destination), .presetId = presetId});
}

ActiveServicePtr serviceWithId(const ActiveServiceList& services, const std::string& id) {
  // An unset entry or destination has an empty id and must not match any service.
  if (id.empty()) return nullptr;
  for (const ActiveServicePtr& service : services) {
    if (service && service->id() == id) return service;
  }
  return nullptr;
}

bool isRuDirectRule(const TrafficRule& rule) {
  return rule.destination == "direct" && (rule.presetId == kCountryRuPresetId || rule.presetId == kRuDirectPresetId);
}

}  // namespace

// Spaces and case are ignored, so " RU " counts. A service with an empty flag counts as foreign.
bool isDomesticService(const ActiveService& service) {
  return text::trimmedAsciiLower(service.flag()) == "ru";
}

// The first foreign service wins, else the first service of all: Moscow, Berlin gives Berlin, and
// Moscow alone gives Moscow. Null entries are skipped, and a list without services gives nothing.
std::optional<std::string> pickViaVpnPresetDestination(const ActiveServiceList& services) {
  ActiveServicePtr first;
  for (const ActiveServicePtr& service : services) {
    if (!service) continue;
    if (!first) first = service;
    if (!isDomesticService(*service)) return service->id();
  }
  if (first) return first->id();
  return std::nullopt;
}

// Tries `others`, then the entry, then the best of the list, taking the first two only when they
// are foreign. With `others` "direct", a Moscow entry and Berlin also in the list, the rule goes
// to Berlin.
void applyViaVpnOneClickRule(LocationSplitConfig& config, const std::string& presetId,
                             const ActiveServiceList& services) {
  const ActiveServicePtr others = serviceWithId(services, config.others);
  const ActiveServicePtr entry = serviceWithId(services, config.entryServiceId);
  std::string destination;
  if (others && !isDomesticService(*others)) {
    destination = others->id();
  } else if (entry && !isDomesticService(*entry)) {
    destination = entry->id();
  } else if (std::optional<std::string> picked = pickViaVpnPresetDestination(services)) {
    destination = std::move(*picked);
  } else {
    // Reached only when the list holds no service at all, so the entry's id is used unchecked, or
    // "direct" without one.
    destination = config.entryServiceId.empty() ? std::string("direct") : config.entryServiceId;
  }
  putRuleOnTop(config, presetId, std::move(destination));
}

TrafficPreset customPresetOf(const SplitTunnelPreset& preset, std::string name) {
  TrafficPreset custom;
  custom.id = "custom:" + preset.id;
  custom.name = std::move(name);
  SplitTargets targets = splitTargets(preset.targets);
  custom.networks = std::move(targets.networks);
  custom.domains = std::move(targets.domains);
  return custom;
}

// Replaces a preset of the same id where it stands, so applying a card twice refreshes its targets
// instead of adding a second copy.
void placePreset(LocationSplitConfig& config, TrafficPreset preset) {
  for (TrafficPreset& existing : config.presets) {
    if (existing.id == preset.id) {
      existing = std::move(preset);
      return;
    }
  }
  config.presets.push_back(std::move(preset));
}

std::vector<const SplitTunnelPreset*> visibleOneClickPresets(const LocationSplitPageState& page,
                                                             const std::string& language) {
  const bool iranian =
      language == "fa" || hasPresetId(page.presetLibrary(), kCountryIrPresetId) ||
      std::any_of(page.c.rules.begin(), page.c.rules.end(), [](const TrafficRule& rule) {
        // The partial match also catches the custom form, "custom:ir_banks_services_direct", so
        // the card stays visible once its rule exists, whatever the language.
        return rule.presetId == kCountryIrPresetId || rule.presetId.find("ir_banks") != std::string::npos;
      });
  std::vector<const SplitTunnelPreset*> shown;
  for (const SplitTunnelPreset& preset : recommendedSplitTunnelPresets()) {
    if (preset.id == kIrBanksPresetId && !iranian) continue;
    // Points into the recommended list itself, so the result is usable only as long as that list
    // lives.
    shown.push_back(&preset);
  }
  return shown;
}

void applyOneClickRoutingPreset(LocationSplitPageState& page, const SplitTunnelPreset& preset) {
  const std::string name = page.text(preset.nameKey);
  page.rebuild([&] {
    LocationSplitConfig& c = page.c;
    placePreset(c, customPresetOf(preset, name));
    const std::string id = "custom:" + preset.id;
    if (preset.id == kBlockedMediaPresetId) {
      applyViaVpnOneClickRule(c, id, page.owned());
      return;
    }
    // With the country preset at hand the rule names that one, and goes on top; the custom preset
    // stored above stays in the configuration.
    if (preset.id == kIrBanksPresetId && hasCountryPreset(page, kCountryIrPresetId)) {
      putRuleOnTop(c, kCountryIrPresetId, "direct");
      return;
    }
    // An existing rule keeps its place and only changes destination; a new one goes to the end.
    for (TrafficRule& rule : c.rules) {
      if (rule.presetId == id) {
        rule.destination = "direct";
        return;
      }
    }
    c.rules.push_back(TrafficRule{.destination = "direct", .presetId = id});
  });
}

bool isRuDirectPresetActive(const LocationSplitPageState& page) {
  return std::any_of(page.c.rules.begin(), page.c.rules.end(), isRuDirectRule);
}

bool hasCountryRuCatalogPreset(const LocationSplitPageState& page) { return hasCountryPreset(page, kCountryRuPresetId); }

void toggleRuDirectPreset(LocationSplitPageState& page) {
  if (page.saving) return;
  const std::string name = page.text(kRuDirectCardTitleKey);
  page.rebuild([&] {
    LocationSplitConfig& c = page.c;
    // 1. Off: only the direct rules of the two Russian presets go.
    if (isRuDirectPresetActive(page)) {
      // A rule that sends one of these presets to a service is kept, since only "direct" ones make
      // the card active.
      std::erase_if(c.rules, isRuDirectRule);
      return;
    }
    // 2. A split without entry enters through the service whose settings opened the page, if
    // owned, else through the first owned service.
    const ActiveServiceList owned = page.owned();
    if (c.entryServiceId.empty() && !owned.empty()) {
      const std::optional<std::string>& opener = page.settingsServiceId();
      // The opener counts only if it is among the owned services; otherwise the first owned one
      // becomes the entry.
      c.entryServiceId = opener && serviceWithId(owned, *opener) ? *opener : owned.front()->id();
    }
    // 3. Other traffic then needs a destination.
    if (!c.entryServiceId.empty() && c.others.empty()) {
      c.others = page.defaultVpnOthersDestination();
      page.othersExplicit = true;
    }
    // 4. The backend's country preset where the catalogue has it.
    if (hasCountryRuCatalogPreset(page)) {
      putRuleOnTop(c, kCountryRuPresetId, "direct");
      return;
    }
    // 5. Else the built-in list as a custom preset.
    const SplitTunnelPreset* builtIn = findSplitTunnelPreset(kRuBanksPresetId);
    if (!builtIn) return;
    placePreset(c, customPresetOf(*builtIn, name));
    putRuleOnTop(c, kRuDirectPresetId, "direct");
  });
}

}  // namespace korvel::app
