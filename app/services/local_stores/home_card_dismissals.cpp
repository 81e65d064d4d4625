#include "app/services/local_stores/home_card_dismissals.h"

#include <algorithm>

#include "app/services/preferences/preferences.h"

namespace korvel::app {

HomeCardDismissals& HomeCardDismissals::instance() {
  static auto* dismissals = new HomeCardDismissals();
  return *dismissals;
}

toolkit::async::Future<void> HomeCardDismissals::load() {
  if (_loaded) return _loading;
  _loaded = true;
  _loading = loadTask();
  return _loading;
}

bool HomeCardDismissals::isDismissed(const std::string& key) const {
  return std::find(_keys.begin(), _keys.end(), key) != _keys.end();
}

toolkit::async::Future<void> HomeCardDismissals::dismiss(std::string key) {
  if (isDismissed(key)) return toolkit::async::makeReadyFuture();
  _keys.push_back(std::move(key));
  bump();
  return save();
}

toolkit::async::Future<void> HomeCardDismissals::reconcile(const std::set<std::string>& liveKeys) {
  if (_keys.empty()) return toolkit::async::makeReadyFuture();
  std::vector<std::string> kept;
  for (const std::string& k : _keys) {
    if (liveKeys.contains(k)) kept.push_back(k);
  }
  if (kept.size() == _keys.size()) return toolkit::async::makeReadyFuture();
  _keys = std::move(kept);
  bump();
  return save();
}

toolkit::async::Future<void> HomeCardDismissals::save() {
  std::vector<std::string> sorted = _keys;
  std::sort(sorted.begin(), sorted.end());
  return writeList(std::move(sorted));
}

toolkit::async::Task<> HomeCardDismissals::writeList(std::vector<std::string> sorted) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setStringList(kPreferenceKey, std::move(sorted));
  } catch (...) {
  }
}

toolkit::async::Task<> HomeCardDismissals::loadTask() {
  std::vector<std::string> stored;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    stored = prefs->getStringList(kPreferenceKey).value_or(std::vector<std::string>{});
  } catch (...) {
    stored.clear();
  }
  std::vector<std::string> merged;
  for (std::string& k : stored) {
    if (std::find(merged.begin(), merged.end(), k) == merged.end()) merged.push_back(std::move(k));
  }
  for (const std::string& k : _keys) {
    if (std::find(merged.begin(), merged.end(), k) == merged.end()) merged.push_back(k);
  }
  _keys = std::move(merged);
  // Raised even when the read failed, so the home screen never waits for it.
  bump();
}

}  // namespace korvel::app
