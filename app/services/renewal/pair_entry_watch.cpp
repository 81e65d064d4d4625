#include "app/services/renewal/pair_entry_watch.h"

#include <functional>
#include <string>
#include <utility>

#include "app/services/entry_cities/entry_option_calls.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

// Loads the exit's options and hands them to `done` unless the watch was reset meanwhile
// (`current` is the watch's generation, read after the wait).
toolkit::async::Task<> loadOptions(std::int64_t exitServiceId, int generation, const int& current,
                                   std::function<void(DataOrFailure<EntryOptions>)> done) {
  toolkit::async::Task<DataOrFailure<EntryOptions>> loading = getEntryOptions(std::to_string(exitServiceId));
  DataOrFailure<EntryOptions> options = co_await loading;
  if (generation != current) co_return;
  done(std::move(options));
}

}  // namespace

time::WallTime PairEntryWatch::wallNow() const {
  return _clock != nullptr ? _clock->wallNow() : time::SystemClock::instance().wallNow();
}

void PairEntryWatch::check(const ActiveServiceList& services) {
  for (const ActiveServicePtr& service : services) {
    if (!service || !service->isRuAutoPairEntry() || !service->pairedExitServiceId()) continue;
    refresh(*service->pairedExitServiceId()).ignore();
  }
}

std::optional<EntryOptions> PairEntryWatch::optionsFor(std::int64_t exitServiceId) const {
  const auto it = _options.find(exitServiceId);
  if (it == _options.end()) return std::nullopt;
  return it->second;
}

toolkit::async::Future<void> PairEntryWatch::refresh(std::int64_t exitServiceId, bool force) {
  if (exitServiceId <= 0) return toolkit::async::makeReadyFuture();
  const auto running = _loading.find(exitServiceId);
  if (running != _loading.end()) return running->second;
  const auto stamp = _loadedAt.find(exitServiceId);
  if (!force && stamp != _loadedAt.end() && wallNow() - stamp->second < kFreshFor) {
    return toolkit::async::makeReadyFuture();
  }
  auto done = [this, exitServiceId](DataOrFailure<EntryOptions> answer) {
    _loading.erase(exitServiceId);
    if (answer.isSuccess()) {
      _ineligible.erase(exitServiceId);
      _options[exitServiceId] = *answer.data();
      _loadedAt[exitServiceId] = wallNow();
    } else if (answer.code() == "exit_not_eligible") {
      _ineligible.insert(exitServiceId);
      _options.erase(exitServiceId);
      _loadedAt[exitServiceId] = wallNow();
    }
    notifyListeners();
  };
  toolkit::async::Future<void> started = loadOptions(exitServiceId, _generation, _generation, done).future();
  // A load that completed without waiting has already forgotten itself.
  if (!started.isReady()) _loading.emplace(exitServiceId, started);
  return started;
}

void PairEntryWatch::take(std::int64_t exitServiceId, EntryOptions options) {
  _ineligible.erase(exitServiceId);
  _options[exitServiceId] = std::move(options);
  _loadedAt[exitServiceId] = wallNow();
  notifyListeners();
}

void PairEntryWatch::reset() {
  _options.clear();
  _loadedAt.clear();
  _loading.clear();
  _ineligible.clear();
  _clock = nullptr;
  ++_generation;
}

}  // namespace korvel::app
