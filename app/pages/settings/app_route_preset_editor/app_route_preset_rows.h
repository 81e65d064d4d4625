#pragma once

// What the application route preset editor lists and what its done button makes, apart from
// the screen.
//
//   std::vector<AppRouteRow> rows = appRouteRows({.apps = loaded, .pickedAtOpen = atOpen, .labels = labels,
//                                                 .search = query});
//   AppRoutePreset preset = finishedPreset({.preset = editing, .picked = picked, ...});
//
// Rows: first the loaded programs picked when the screen opened (in the loaded order), then a
// made-up row per such key that is not loaded (its stored label, else the key), then the other
// loaded programs; a search (trimmed, lower-cased) keeps the rows whose lower-cased label or
// key holds it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/app_route_preset.h"
#include "app/models/installed_app_info.h"

namespace korvel::app {

struct AppRouteRow {
  std::string key;
  std::string label;
  friend bool operator==(const AppRouteRow&, const AppRouteRow&) = default;
};

struct AppRouteRowsInput {
  const std::vector<InstalledAppInfo>& apps;
  const std::vector<std::string>& pickedAtOpen;
  const std::map<std::string, std::string>& labels;
  std::string search;
};

std::vector<AppRouteRow> appRouteRows(const AppRouteRowsInput& input);

struct FinishedPresetInput {
  const std::optional<AppRoutePreset>& preset;
  // The picked keys in the order they were picked.
  const std::vector<std::string>& picked;
  const std::map<std::string, std::string>& labels;
  const std::vector<InstalledAppInfo>& apps;
  std::string name;
  // The translation of "app_routes_default_name": a blank name's stand-in.
  std::string defaultName;
  std::optional<std::string> selectedMode;
  std::string allowlistDestination;
  std::string newId;
};

// The preset's packages that are still picked in its order, then the newly picked ones; the
// trimmed name or the default; the destination by mode ("bypass": "direct", "allowlist": the
// allowlist destination, none: the preset's own, empty for a new one); the preset's id or
// newId; per package the loaded label, else the recorded one, else the key.
AppRoutePreset finishedPreset(const FinishedPresetInput& input);

}  // namespace korvel::app
