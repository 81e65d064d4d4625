#include "app/services/local_stores/route_presets/app_route_preset_store.h"

#include <sstream>

#include "app/services/local_stores/local_store_context.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/store_text.h"
#include "lib/json/reader.h"
#include "lib/log/log.h"

namespace korvel::app {
namespace {

void logUnreadable(const std::string& error) {
  log::debug("APP ROUTES", "\u26A0\uFE0F unreadable store: " + error);
}

}  // namespace

AppRoutePresetStore& AppRoutePresetStore::instance() {
  static auto* store = new AppRoutePresetStore();
  return *store;
}

toolkit::async::Future<std::vector<AppRoutePreset>> AppRoutePresetStore::load() const { return loadTask(); }

toolkit::async::Future<bool> AppRoutePresetStore::save(std::vector<AppRoutePreset> presets) const {
  return saveTask(std::move(presets));
}

toolkit::async::Task<std::vector<AppRoutePreset>> AppRoutePresetStore::loadTask() {
  std::vector<AppRoutePreset> presets;
  std::optional<std::string> account = LocalStoreContext::get().currentAccountKey();
  if (!account) co_return presets;
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  std::optional<json::Json> stored = prefs->get(kKeyPrefix + *account);
  if (!stored || (stored->is_string() && stored->get<std::string>().empty())) co_return presets;
  if (!stored->is_string()) {
    logUnreadable("stored value is not a text");
    co_return presets;
  }
  json::Result<json::Json> decoded = json::parse(stored->get<std::string>());
  if (!decoded) {
    std::ostringstream text;
    text << decoded.error();
    logUnreadable(text.str());
    co_return presets;
  }
  if (!decoded->is_array()) {
    logUnreadable("expected a JSON array");
    co_return presets;
  }
  for (const json::Json& element : *decoded) {
    if (!element.is_object()) {
      logUnreadable("expected a JSON object in the array");
      co_return std::vector<AppRoutePreset>{};
    }
    std::optional<AppRoutePreset> preset;
    try {
      preset = AppRoutePreset::fromJson(element);
    } catch (const AppRoutePresetFormatException& e) {
      logUnreadable(e.what());
      co_return std::vector<AppRoutePreset>{};
    }
    if (!preset->id().empty() && !preset->packages().empty()) presets.push_back(std::move(*preset));
  }
  co_return presets;
}

toolkit::async::Task<bool> AppRoutePresetStore::saveTask(std::vector<AppRoutePreset> presets) {
  std::optional<std::string> account = LocalStoreContext::get().currentAccountKey();
  if (!account) co_return false;
  json::Json array = json::Json::array();
  for (const AppRoutePreset& preset : presets) {
    if (!preset.packages().empty() && !preset.destination().empty()) array.push_back(preset.toJson());
  }
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  const bool written = co_await prefs->setString(kKeyPrefix + *account, local_stores::compactText(array));
  co_return written;
}

}  // namespace korvel::app
