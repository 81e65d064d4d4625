/*
 * Tracks which split-exit-down notices the user hid, as one in-memory set that is mirrored to the
 * preferences. load merges the stored ids into the set, while dismiss and reconcile change the set
 * first, notify listeners, and then hand a copy to store. Preference failures are swallowed, so
 * memory stays the source of truth for the run. A generation number ties a running load to the
 * state it began with, and reset raises it.
 */
#include "app/services/split_exits/split_exit_dismissals.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/services/preferences/preferences.h"

namespace korvel::app {

ActiveServiceList downSplitExits(const ActiveServiceList& services) {
  ActiveServiceList down;
  for (const ActiveServicePtr& service : services) {
    // isGuest covers both the shared seats and the company seats.
    if (service && !service->isGuest() && service->splitExit()) down.push_back(service);
  }
  return down;
}

SplitExitDismissals& SplitExitDismissals::instance() {
  static SplitExitDismissals* dismissals = new SplitExitDismissals();  // UI thread only
  return *dismissals;
}

toolkit::async::Task<> SplitExitDismissals::loadTask(int generation) {
  // Separates a successful read that found no list from a failed one; both still end with the set
  // marked as loaded.
  std::optional<std::vector<std::string>> stored;
  bool read = false;
  try {
    toolkit::async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await opening;
    if (prefs) {
      stored = prefs->getStringList(kPreference);
      read = true;
    }
  } catch (const std::exception&) {
    read = false;
  }
  SplitExitDismissals& self = instance();
  // A reset during the await raised the generation; leaving here keeps old ids out of the cleared
  // set and leaves the newer load's state alone.
  if (generation != self._generation) co_return;
  // What was dismissed while the load ran is kept beside what was stored.
  if (read && stored) self._ids.insert(stored->begin(), stored->end());
  self._loaded = true;
  self._loading.reset();
  self._changes.notifyListeners();
}

toolkit::async::Future<void> SplitExitDismissals::load() {
  if (_loaded) return toolkit::async::makeReadyFuture();
  if (_loading) return *_loading;
  toolkit::async::Future<void> loading = loadTask(_generation).future();
  // A load that finished at once has already cleared _loading, so keeping its future would mark a
  // finished load as running.
  if (!loading.isReady()) _loading = loading;
  return loading;
}

toolkit::async::Future<void> SplitExitDismissals::dismiss(const std::vector<std::string>& serviceIds) {
  const std::size_t before = _ids.size();
  _ids.insert(serviceIds.begin(), serviceIds.end());
  // Inserting can only grow the set, so an equal size means each id was already there and nothing
  // needs storing.
  if (_ids.size() == before) return toolkit::async::makeReadyFuture();
  _changes.notifyListeners();
  return store();
}

toolkit::async::Future<void> SplitExitDismissals::reconcile(const ActiveServiceList& services) {
  if (_ids.empty() || services.empty()) return toolkit::async::makeReadyFuture();
  // An id is kept only if its service is listed with a split exit status. With 7 and 9 dismissed
  // and only 7 still down, kept is {7}; an id missing from the list is dropped too.
  std::set<std::string> kept;
  for (const ActiveServicePtr& service : services) {
    if (service && service->splitExit() && _ids.contains(service->id())) kept.insert(service->id());
  }
  // kept is a subset of _ids, so equal sizes mean equal sets.
  if (kept.size() == _ids.size()) return toolkit::async::makeReadyFuture();
  _ids = std::move(kept);
  _changes.notifyListeners();
  return store();
}

void SplitExitDismissals::reset() {
  _ids.clear();
  _loaded = false;
  _loading.reset();
  // Makes a load still running from before the reset drop its result.
  ++_generation;
}

toolkit::async::Task<> SplitExitDismissals::storeTask(std::vector<std::string> ids) {
  try {
    toolkit::async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await opening;
    if (!prefs) co_return;
    toolkit::async::Future<bool> writing = prefs->setStringList(kPreference, std::move(ids));
    co_await writing;
  } catch (const std::exception&) {
    // The set stays in memory; the next change stores it again.
  }
}

toolkit::async::Future<void> SplitExitDismissals::store() {
  // A std::set iterates in text order: the list is stored sorted.
  std::vector<std::string> ids(_ids.begin(), _ids.end());
  toolkit::async::Future<void> storing = storeTask(std::move(ids)).future();
  storing.ignore();
  return storing;
}

}  // namespace korvel::app
