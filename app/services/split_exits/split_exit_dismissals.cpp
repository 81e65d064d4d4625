#include "app/services/split_exits/split_exit_dismissals.h"

#include <memory>

#include "app/services/preferences/preferences.h"

namespace korvel::app {

ActiveServiceList downSplitExits(const ActiveServiceList& services) {
  ActiveServiceList down;
  for (const ActiveServicePtr& service : services) {
    if (!service->isGuest() && service->splitExit()) down.push_back(service);
  }
  return down;
}

SplitExitDismissals& SplitExitDismissals::instance() {
  static SplitExitDismissals dismissals;  // UI thread only
  return dismissals;
}

toolkit::async::Future<void> SplitExitDismissals::load() {
  if (_loaded) return toolkit::async::makeReadyFuture();
  _loaded = true;
  return Preferences::getInstance().then([this](const std::shared_ptr<Preferences>& prefs) {
    if (!prefs) return;
    const auto stored = prefs->getStringList(kPreference);
    if (!stored) return;
    const std::size_t before = _dismissed.size();
    _dismissed.insert(stored->begin(), stored->end());
    if (_dismissed.size() != before) _changes.notifyListeners();
  });
}

void SplitExitDismissals::dismiss(const std::vector<std::string>& serviceIds) {
  const std::size_t before = _dismissed.size();
  _dismissed.insert(serviceIds.begin(), serviceIds.end());
  if (_dismissed.size() == before) return;
  store();
  _changes.notifyListeners();
}

void SplitExitDismissals::reconcile(const ActiveServiceList& services) {
  if (_dismissed.empty() || services.empty()) return;
  std::set<std::string> kept;
  for (const ActiveServicePtr& service : services) {
    if (service->splitExit() && _dismissed.contains(service->id())) kept.insert(service->id());
  }
  if (kept.size() == _dismissed.size()) return;
  _dismissed = std::move(kept);
  store();
  _changes.notifyListeners();
}

void SplitExitDismissals::reset() {
  _dismissed.clear();
  _loaded = false;
}

void SplitExitDismissals::store() {
  std::vector<std::string> ids(_dismissed.begin(), _dismissed.end());
  Preferences::getInstance()
      .then([ids](const std::shared_ptr<Preferences>& prefs) {
        if (prefs) prefs->setStringList(kPreference, ids).ignore();
      })
      .ignore();
}

}  // namespace korvel::app
