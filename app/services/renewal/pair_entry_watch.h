#pragma once

// PairEntryWatch: the app's one holder of paired entry options, by exit service. It decides
// when an exit's options are read again (one request per exit at a time; an unforced reload
// at most every kFreshFor), remembers the exits the backend called not eligible, derives the
// notice the home screen shows for an exit less the notices the user closed, and confirms an
// entry switch once the user connected through the new entry. Everything it holds is
// forgotten when another account is signed in, except the closed notices. `revision` rises
// at every change of what it reports; listeners are told after each rise.
//
//   PairEntryWatch::instance().check(services);        // each time the services settle
//   PairEntryWatch::instance().refresh(exitId, /*force=*/true);
//   std::optional<PairEntryNotice> notice = PairEntryWatch::instance().noticeFor(exitId);
//   PairEntryWatch::instance().onConnected(service);  // confirms a switch to this entry
//
// An exit's id is its number; an id given as text that is not a number names no exit the
// watch can hold: nothing is kept or marked for it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/entry_options.h"
#include "app/models/pair_entry_notice.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class PairEntryWatch : public toolkit::async::ChangeNotifier {
 public:
  // Options read less than this long ago are read again only with force.
  static constexpr time::Duration kFreshFor = std::chrono::seconds(300);

  // Whether paired entry is offered at all: it is in every build of the app; the check of
  // the services list stands still without it.
  static constexpr bool enabled = true;

  static PairEntryWatch& instance() {
    static PairEntryWatch* watch = new PairEntryWatch();
    return *watch;
  }

  // Raised by one at every change that can alter what the watch reports.
  int revision() const { return _revision; }

  // After another account was signed in (and at the first check) everything but the closed
  // notices is forgotten; then the exits that an automatic pair entry of the list names and
  // that may have a paid Russian entry are refreshed without force, one after another.
  // Completes when the last refresh has.
  toolkit::async::Future<void> check(const ActiveServiceList& services);

  // Reads the exit's options again, unless a read of it runs (the caller does not wait for
  // that one) or, without force, the last read completed less than kFreshFor ago. A failed
  // read counts for that time too and leaves the options held. An exit the backend calls
  // "exit_not_eligible" is marked ineligible. Completes when the read has.
  toolkit::async::Future<void> refresh(std::int64_t exitServiceId, bool force = false);
  toolkit::async::Future<void> refresh(std::string_view exitServiceId, bool force = false);

  // The entry options held for the exit service, or none.
  std::optional<EntryOptions> optionsFor(std::int64_t exitServiceId) const;
  std::optional<EntryOptions> optionsFor(std::string_view exitServiceId) const;

  // The backend said the exit has no paired entry; kept until another account signs in.
  // Marking does not raise the revision: what the watch shows stays the same.
  bool isKnownIneligible(std::int64_t exitServiceId) const { return _ineligible.count(exitServiceId) > 0; }
  bool isKnownIneligible(std::string_view exitServiceId) const;
  void markIneligible(std::int64_t exitServiceId);
  void markIneligible(std::string_view exitServiceId);

  // Options a caller read itself: kept under their own exit (or the exit they were asked
  // for); raises the revision.
  void put(EntryOptions options);
  void put(std::int64_t exitServiceId, EntryOptions options);
  void put(std::string_view exitServiceId, EntryOptions options);

  // The exit whose options describe the service: the exit an automatic pair entry names,
  // or the service itself when it may have a paid Russian entry; none otherwise.
  static std::optional<std::string> exitIdFor(const ActiveService* service);

  // The notice to show now for the exit, unless the user closed that very notice.
  std::optional<PairEntryNotice> noticeFor(const std::optional<std::string>& exitServiceId) const;
  // Closes a notice of the exit: only trial, trialRemind, trialLastDay and freeEntry can be
  // closed. The key names the notice, so a closed trial notice comes back as trialRemind
  // once three days or fewer remain. Kept in memory only.
  void dismiss(std::string_view exitServiceId, PairEntryNotice notice);

  // The service was just connected: an entry switch of its exit that still waits is
  // confirmed when the service is the switch's target (or the switch names none).
  toolkit::async::Future<void> onConnected(const ActiveService& service);
  // True when the backend confirmed the exit's waiting switch; the exit's options are then
  // read again. False, without a request, when no switch waits.
  toolkit::async::Future<bool> confirmSwitch(std::int64_t exitServiceId);

  // The clock of `now` (freshness and notices); null: the system clock.
  void setClock(const time::Clock* clock) { _clock = clock; }
  // Forgets everything, closed notices and the account seen included (a new world in tests).
  void reset();

 private:
  PairEntryWatch() = default;
  // The exit a text id names: a positive decimal number, white space around it ignored.
  static std::optional<std::int64_t> exitKey(std::string_view exitServiceId);
  static std::string dismissalKey(std::int64_t exitServiceId, PairEntryNotice notice);
  time::WallTime wallNow() const;
  void raise();
  toolkit::async::Task<> refreshInTurn(std::vector<std::int64_t> exits);
  toolkit::async::Task<> read(std::int64_t exitServiceId, int generation);
  toolkit::async::Task<bool> confirmSwitchIssuedBody(std::int64_t exitServiceId, EntrySwitch change, int generation);

  int _revision = 0;
  std::map<std::int64_t, EntryOptions> _options;
  std::set<std::string> _dismissedKeys;
  std::map<std::int64_t, time::WallTime> _fetchedAt;
  std::set<std::int64_t> _inFlight;
  std::set<std::int64_t> _ineligible;
  std::optional<int> _seenAccountRevision;
  const time::Clock* _clock = nullptr;
  // Raised by reset: work begun before it leaves the new world alone.
  int _generation = 0;
};

}  // namespace korvel::app
