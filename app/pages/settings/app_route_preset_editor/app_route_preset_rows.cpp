/*
 * Builds the editor's rows from the loaded programs and the picked keys, and the preset from the
 * editor's final state. Both functions read the caller's lists through references, change none of
 * them and return new values. Program keys are matched exactly as given, and only the search
 * ignores case.
 */
#include "app/pages/settings/app_route_preset_editor/app_route_preset_rows.h"

#include <algorithm>
#include <set>

#include "app/localization/catalog_names.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::vector<AppRouteRow> appRouteRows(const AppRouteRowsInput& input) {
  std::set<std::string> loadedKeys;
  for (const InstalledAppInfo& app : input.apps) loadedKeys.insert(app.packageName());
  const std::set<std::string> atOpen(input.pickedAtOpen.begin(), input.pickedAtOpen.end());
  std::vector<AppRouteRow> rows;
  for (const InstalledAppInfo& app : input.apps) {
    if (atOpen.contains(app.packageName())) rows.push_back({app.packageName(), app.label()});
  }
  // Walks the vector and not the set, so made-up rows keep the order of the picks; loaded keys
  // already got their row above.
  for (const std::string& key : input.pickedAtOpen) {
    if (loadedKeys.contains(key)) continue;
    auto label = input.labels.find(key);
    rows.push_back({key, label != input.labels.end() && !label->second.empty() ? label->second : key});
  }
  for (const InstalledAppInfo& app : input.apps) {
    if (!atOpen.contains(app.packageName())) rows.push_back({app.packageName(), app.label()});
  }
  // A blank query trims to nothing and keeps every row.
  const std::string search = lowerCasedName(text::trim(input.search));
  if (search.empty()) return rows;
  std::erase_if(rows, [&](const AppRouteRow& row) {
    return lowerCasedName(row.label).find(search) == std::string::npos &&
           lowerCasedName(row.key).find(search) == std::string::npos;
  });
  return rows;
}

AppRoutePreset finishedPreset(const FinishedPresetInput& input) {
  std::map<std::string, std::string> loadedLabels;
  for (const InstalledAppInfo& app : input.apps) loadedLabels.emplace(app.packageName(), app.label());
  const std::set<std::string> picked(input.picked.begin(), input.picked.end());
  std::vector<std::string> packages;
  std::set<std::string> held;
  if (input.preset) {
    for (const std::string& key : input.preset->packages()) {
      // Also records unticked keys, so the second loop appends only programs new to the preset.
      // With a, b, gone in the preset and new, gone, a picked, the result is a, gone, new.
      held.insert(key);
      if (picked.contains(key)) packages.push_back(key);
    }
  }
  for (const std::string& key : input.picked) {
    if (!held.contains(key)) packages.push_back(key);
  }
  std::string name(text::trim(input.name));
  if (name.empty()) name = input.defaultName;
  std::string destination;
  // An empty optional equals neither text, so no mode falls through to the preset's own
  // destination.
  if (input.selectedMode == "bypass") {
    destination = "direct";
  } else if (input.selectedMode == "allowlist") {
    destination = input.allowlistDestination;
  } else if (input.preset) {
    destination = input.preset->destination();
  }
  std::map<std::string, std::string> labels;
  // Only kept packages get a label, so an unticked program's label is dropped with it.
  for (const std::string& key : packages) {
    if (auto loaded = loadedLabels.find(key); loaded != loadedLabels.end()) {
      labels[key] = loaded->second;
    } else if (auto recorded = input.labels.find(key); recorded != input.labels.end()) {
      labels[key] = recorded->second;
    } else {
      labels[key] = key;
    }
  }
  return AppRoutePreset(input.preset ? input.preset->id() : input.newId, std::move(name), std::move(packages),
                        std::move(destination), std::move(labels), input.selectedMode);
}

}  // namespace korvel::app
