#pragma once

// PairEntryWatch: which of the account's services may have a paired entry city, and the entry
// options loaded for them. A check of the services list loads the options of the exit of
// every automatic pair entry (at most every kFreshFor each); a screen may ask for a reload
// (refresh). The options are held, by exit service id, for the screens that read them
// (optionsFor). An exit's id is its number; an id given as text that is not a number names no
// exit the watch can hold: nothing is kept or marked for it.
//
//   PairEntryWatch::instance().check(services);   // after each change of the services list
//   PairEntryWatch::instance().refresh(exitId, /*force=*/true);
//   std::optional<EntryOptions> options = PairEntryWatch::instance().optionsFor(exitId);

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "app/models/active_service.h"
#include "app/models/entry_options.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class PairEntryWatch : public toolkit::async::ChangeNotifier {
 public:
  // Options loaded less than this long ago are reloaded only with force.
  static constexpr time::Duration kFreshFor = std::chrono::seconds(300);

  // Whether paired entry is offered at all: it is in every build of the app; the check of
  // the services list stands still without it.
  static constexpr bool enabled = true;

  static PairEntryWatch& instance() {
    static PairEntryWatch* watch = new PairEntryWatch();
    return *watch;
  }
  // Refreshes (without force) the exit of every automatic pair entry in the list.
  void check(const ActiveServiceList& services);

  // The entry options held for the exit service, or none.
  std::optional<EntryOptions> optionsFor(std::int64_t exitServiceId) const;
  std::optional<EntryOptions> optionsFor(std::string_view exitServiceId) const;
  // Reloads the exit's options (unless loaded less than kFreshFor ago without force, or a
  // load of it runs); an exit the backend calls "exit_not_eligible" is marked ineligible and
  // its options dropped. Listeners are told after every finished load. Completes when done.
  toolkit::async::Future<void> refresh(std::int64_t exitServiceId, bool force = false);
  // The backend said the exit has no paired entry (a load of the watch's own, or a caller's
  // request: markIneligible). Listeners are not told: what the watch shows stays the same.
  bool isKnownIneligible(std::int64_t exitServiceId) const { return _ineligible.count(exitServiceId) > 0; }
  bool isKnownIneligible(std::string_view exitServiceId) const;
  void markIneligible(std::int64_t exitServiceId);
  void markIneligible(std::string_view exitServiceId);

  // Puts options in place as a load would (a caller that loaded them itself), under the exit
  // they were asked for; listeners are told.
  void put(std::int64_t exitServiceId, EntryOptions options);
  void put(std::string_view exitServiceId, EntryOptions options);
  // The wall clock of the freshness stamps; null: the system clock.
  void setClock(const time::Clock* clock) { _clock = clock; }
  // Forgets everything (a new world in tests).
  void reset();

 private:
  PairEntryWatch() = default;
  // The exit a text id names: a positive decimal number, white space around it ignored.
  static std::optional<std::int64_t> exitKey(std::string_view exitServiceId);
  time::WallTime wallNow() const;

  std::map<std::int64_t, EntryOptions> _options;
  std::map<std::int64_t, time::WallTime> _loadedAt;
  std::map<std::int64_t, toolkit::async::Future<void>> _loading;
  std::set<std::int64_t> _ineligible;
  const time::Clock* _clock = nullptr;
  int _generation = 0;
};

}  // namespace korvel::app
