#include "app/services/renewal/pair_entry_watch.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "app/services/entry_cities/entry_option_calls.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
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

std::optional<std::int64_t> PairEntryWatch::exitKey(std::string_view exitServiceId) {
  const std::string_view text = text::trim(exitServiceId);
  std::optional<std::uint64_t> digits = text::wholeNumber(text);
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!digits || *digits == 0 || *digits > kLargest) return std::nullopt;
  return static_cast<std::int64_t>(*digits);
}

void PairEntryWatch::check(const ActiveServiceList& services) {
  if (!enabled) return;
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

std::optional<EntryOptions> PairEntryWatch::optionsFor(std::string_view exitServiceId) const {
  const std::optional<std::int64_t> key = exitKey(exitServiceId);
  return key ? optionsFor(*key) : std::nullopt;
}

bool PairEntryWatch::isKnownIneligible(std::string_view exitServiceId) const {
  const std::optional<std::int64_t> key = exitKey(exitServiceId);
  return key && isKnownIneligible(*key);
}

void PairEntryWatch::markIneligible(std::int64_t exitServiceId) {
  if (exitServiceId > 0) _ineligible.insert(exitServiceId);
}

void PairEntryWatch::markIneligible(std::string_view exitServiceId) {
  if (const std::optional<std::int64_t> key = exitKey(exitServiceId)) markIneligible(*key);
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

void PairEntryWatch::put(std::int64_t exitServiceId, EntryOptions options) {
  if (exitServiceId <= 0) return;
  _ineligible.erase(exitServiceId);
  _options[exitServiceId] = std::move(options);
  _loadedAt[exitServiceId] = wallNow();
  notifyListeners();
}

void PairEntryWatch::put(std::string_view exitServiceId, EntryOptions options) {
  if (const std::optional<std::int64_t> key = exitKey(exitServiceId)) put(*key, std::move(options));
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
