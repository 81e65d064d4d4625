#pragma once

// HomeCardDismissals: keys of the home cards the user closed, kept under
// "home_card_dismissed" as a sorted text list. `changes` goes up by one at every change of
// the set (and once when loading ends, read or not), so the home screen redraws.
//
//   co_await HomeCardDismissals::instance().load();
//   if (!dismissals.isDismissed(key)) showCard(key);
//   dismissals.reconcile(liveKeys);   // forget cards that can no longer come back

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class HomeCardDismissals {
 public:
  static constexpr const char* kPreferenceKey = "home_card_dismissed";

  static HomeCardDismissals& instance();

  // Once per process; merges keys dismissed while it was reading.
  toolkit::async::Future<void> load();
  bool isDismissed(const std::string& key) const;
  // The futures end when the save has ended (never fail).
  toolkit::async::Future<void> dismiss(std::string key);
  toolkit::async::Future<void> reconcile(const std::set<std::string>& liveKeys);

  const toolkit::async::ValueNotifier<std::int64_t>& changes() const { return _changes; }
  toolkit::async::ValueNotifier<std::int64_t>& changes() { return _changes; }
  // In insertion order.
  const std::vector<std::string>& keys() const { return _keys; }

 private:
  void bump() { _changes.setValue(_changes.value() + 1); }
  toolkit::async::Future<void> save();
  static toolkit::async::Task<> writeList(std::vector<std::string> sorted);
  toolkit::async::Task<> loadTask();

  std::vector<std::string> _keys;
  bool _loaded = false;
  toolkit::async::Future<void> _loading;
  toolkit::async::ValueNotifier<std::int64_t> _changes{0};
};

}  // namespace korvel::app
