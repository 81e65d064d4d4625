#include "app/services/feature_flags/offline_first.h"

#include "app/services/preferences/preferences.h"

namespace korvel::app {

using toolkit::async::Task;

namespace {

struct State {
  bool enabled = OfflineFirstPolicy::kInitiallyEnabled;
  bool serverKnown = false;
};

State& state() {
  static auto* s = new State();
  return *s;
}

Task<> store(bool value) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setBool(std::string(OfflineFirstPolicy::kPreferenceKey), value);
  } catch (...) {
  }
}

}  // namespace

bool OfflineFirstPolicy::enabled() { return state().enabled; }

void OfflineFirstPolicy::applyServerValue(const std::optional<json::Json>& member) {
  state().enabled = !(member && member->is_boolean() && !member->get<bool>());
  state().serverKnown = true;
  store(state().enabled).ignore();
}

Task<> OfflineFirstPolicy::restore() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<bool> stored = prefs->getBool(kPreferenceKey);
    if (stored && !state().serverKnown) state().enabled = *stored;
  } catch (...) {
  }
}

void OfflineFirstPolicy::restoreDefaults() { state() = State(); }

}  // namespace korvel::app
