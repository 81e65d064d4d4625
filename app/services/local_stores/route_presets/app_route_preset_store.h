#pragma once

// AppRoutePresetStore: the saved application route presets of the signed-in account,
// under "app_route_presets.v1.<account key>" as a JSON array. No state of its own: every
// call works on the account signed in at that moment (LocalStoreContext::accountKey).
//
//   std::vector<AppRoutePreset> presets = co_await AppRoutePresetStore::instance().load();
//   bool written = co_await AppRoutePresetStore::instance().save(presets);
//
// Reading keeps presets with an id and a package; writing keeps presets with a package and
// a destination.

#include <string>
#include <vector>

#include "app/models/app_route_preset.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class AppRoutePresetStore {
 public:
  static constexpr const char* kKeyPrefix = "app_route_presets.v1.";

  static AppRoutePresetStore& instance();

  // Empty when signed out, absent, or unreadable (logged).
  toolkit::async::Future<std::vector<AppRoutePreset>> load() const;
  // False without an account or when the store did not keep it; a failing store fails it.
  toolkit::async::Future<bool> save(std::vector<AppRoutePreset> presets) const;
  // Nothing is left to move from older storage: the same as load().
  toolkit::async::Future<std::vector<AppRoutePreset>> migrateLegacy() const { return load(); }

 private:
  static toolkit::async::Task<std::vector<AppRoutePreset>> loadTask();
  static toolkit::async::Task<bool> saveTask(std::vector<AppRoutePreset> presets);
};

}  // namespace korvel::app
