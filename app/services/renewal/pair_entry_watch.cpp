#include "app/services/renewal/pair_entry_watch.h"

#include <limits>
#include <utility>

#include "app/services/api/my_api_account_client.h"
#include "app/services/entry_cities/entry_option_calls.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/time/system_clock.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Takes an exit out of the reads under way when its read ends, whichever way it ends.
class InFlightMark {
 public:
  InFlightMark(std::set<std::int64_t>& inFlight, const int& generation, std::int64_t exit)
      : _inFlight(inFlight), _generation(generation), _startedIn(generation), _exit(exit) {}
  InFlightMark(const InFlightMark&) = delete;
  InFlightMark& operator=(const InFlightMark&) = delete;
  ~InFlightMark() {
    if (_generation == _startedIn) _inFlight.erase(_exit);
  }

 private:
  std::set<std::int64_t>& _inFlight;
  const int& _generation;
  int _startedIn;
  std::int64_t _exit;
};

bool dismissible(PairEntryNotice notice) {
  return notice == PairEntryNotice::trial || notice == PairEntryNotice::trialRemind ||
         notice == PairEntryNotice::trialLastDay || notice == PairEntryNotice::freeEntry;
}

}  // namespace

time::WallTime PairEntryWatch::wallNow() const {
  return _clock != nullptr ? _clock->wallNow() : time::SystemClock::instance().wallNow();
}

void PairEntryWatch::raise() {
  ++_revision;
  notifyListeners();
}

std::optional<std::int64_t> PairEntryWatch::exitKey(std::string_view exitServiceId) {
  const std::string_view text = text::trim(exitServiceId);
  std::optional<std::uint64_t> digits = text::wholeNumber(text);
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!digits || *digits == 0 || *digits > kLargest) return std::nullopt;
  return static_cast<std::int64_t>(*digits);
}

std::string PairEntryWatch::dismissalKey(std::int64_t exitServiceId, PairEntryNotice notice) {
  return std::to_string(exitServiceId) + ":" + std::string(memberName(notice));
}

async::Future<void> PairEntryWatch::check(const ActiveServiceList& services) {
  if (!enabled) return async::makeReadyFuture();
  const int accountRevision = captureAccountRequestScope(MyApiAccountClient::instance()).expectedAccountRevision();
  if (_seenAccountRevision != accountRevision) {
    _seenAccountRevision = accountRevision;
    _options.clear();
    _fetchedAt.clear();
    _ineligible.clear();
    raise();
  }
  std::set<std::int64_t> paired;
  for (const ActiveServicePtr& service : services) {
    if (service && service->isRuAutoPairEntry() && service->pairedExitServiceId()) {
      paired.insert(*service->pairedExitServiceId());
    }
  }
  std::vector<std::int64_t> exits;
  for (const ActiveServicePtr& service : services) {
    if (!service || !service->isEligibleForPaidRussianEntry()) continue;
    const std::optional<std::int64_t> id = exitKey(service->id());
    if (id && paired.contains(*id)) exits.push_back(*id);
  }
  if (exits.empty()) return async::makeReadyFuture();
  return refreshInTurn(std::move(exits)).future();
}

async::Task<> PairEntryWatch::refreshInTurn(std::vector<std::int64_t> exits) {
  for (const std::int64_t exit : exits) {
    async::Future<void> reading = refresh(exit, false);
    co_await reading;
  }
}

async::Future<void> PairEntryWatch::refresh(std::int64_t exitServiceId, bool force) {
  if (exitServiceId <= 0 || _inFlight.contains(exitServiceId)) return async::makeReadyFuture();
  const auto stamp = _fetchedAt.find(exitServiceId);
  if (!force && stamp != _fetchedAt.end() && wallNow() - stamp->second < kFreshFor) {
    return async::makeReadyFuture();
  }
  _inFlight.insert(exitServiceId);
  return read(exitServiceId, _generation).future();
}

async::Future<void> PairEntryWatch::refresh(std::string_view exitServiceId, bool force) {
  const std::optional<std::int64_t> key = exitKey(exitServiceId);
  return key ? refresh(*key, force) : async::makeReadyFuture();
}

async::Task<> PairEntryWatch::read(std::int64_t exitServiceId, int generation) {
  const InFlightMark mark(_inFlight, _generation, exitServiceId);
  async::Task<DataOrFailure<EntryOptions>> reading = getEntryOptions(std::to_string(exitServiceId));
  DataOrFailure<EntryOptions> answer = co_await reading;
  if (generation != _generation) co_return;
  _fetchedAt[exitServiceId] = wallNow();
  if (answer.code() == "exit_not_eligible") {
    markIneligible(exitServiceId);
    co_return;
  }
  if (answer.isSuccess() && answer.data()) {
    // Kept under the exit asked for, whatever exit the answer names.
    _options[exitServiceId] = *answer.data();
    raise();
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

void PairEntryWatch::put(EntryOptions options) {
  const std::int64_t exit = options.exitServiceId;
  put(exit, std::move(options));
}

void PairEntryWatch::put(std::int64_t exitServiceId, EntryOptions options) {
  if (exitServiceId <= 0) return;
  _options[exitServiceId] = std::move(options);
  raise();
}

void PairEntryWatch::put(std::string_view exitServiceId, EntryOptions options) {
  if (const std::optional<std::int64_t> key = exitKey(exitServiceId)) put(*key, std::move(options));
}

std::optional<std::string> PairEntryWatch::exitIdFor(const ActiveService* service) {
  if (service == nullptr) return std::nullopt;
  if (service->isRuAutoPairEntry()) {
    if (!service->pairedExitServiceId()) return std::nullopt;
    return std::to_string(*service->pairedExitServiceId());
  }
  if (service->isEligibleForPaidRussianEntry()) return service->id();
  return std::nullopt;
}

std::optional<PairEntryNotice> PairEntryWatch::noticeFor(const std::optional<std::string>& exitServiceId) const {
  if (!exitServiceId) return std::nullopt;
  const std::optional<std::int64_t> key = exitKey(*exitServiceId);
  const std::optional<EntryOptions> options = key ? optionsFor(*key) : std::nullopt;
  if (!options) return std::nullopt;
  const std::optional<PairEntryNotice> notice = pairEntryNoticeFor(*options, wallNow());
  if (!notice || _dismissedKeys.contains(dismissalKey(*key, *notice))) return std::nullopt;
  return notice;
}

void PairEntryWatch::dismiss(std::string_view exitServiceId, PairEntryNotice notice) {
  const std::optional<std::int64_t> key = exitKey(exitServiceId);
  if (!key || !dismissible(notice)) return;
  if (_dismissedKeys.insert(dismissalKey(*key, notice)).second) raise();
}

async::Future<void> PairEntryWatch::onConnected(const ActiveService& service) {
  if (!service.isRuAutoPairEntry() || !service.pairedExitServiceId()) return async::makeReadyFuture();
  const std::int64_t exit = *service.pairedExitServiceId();
  const std::optional<EntryOptions> options = optionsFor(exit);
  if (!options || !options->entrySwitch || !options->entrySwitch->awaitsConfirmation()) return async::makeReadyFuture();
  const std::optional<std::int64_t> target = options->entrySwitch->toEntryServiceId;
  // Connected through another entry than the one the exit moves to.
  if (target && std::to_string(*target) != service.id()) return async::makeReadyFuture();
  return confirmSwitch(exit).then([](const bool&) {});
}

async::Future<bool> PairEntryWatch::confirmSwitch(std::int64_t exitServiceId) {
  const std::optional<EntryOptions> options = optionsFor(exitServiceId);
  if (!options || !options->entrySwitch || !options->entrySwitch->awaitsConfirmation()) {
    return async::makeReadyFuture(false);
  }
  return confirmSwitchIssuedBody(exitServiceId, *options->entrySwitch, _generation).future();
}

async::Task<bool> PairEntryWatch::confirmSwitchIssuedBody(std::int64_t exitServiceId, EntrySwitch change,
                                                          int generation) {
  async::Task<DataOrFailure<bool>> confirming = confirmPairEntrySwitch(std::to_string(exitServiceId), change.switchId);
  const DataOrFailure<bool> confirmed = co_await confirming;
  if (generation != _generation || !confirmed.isSuccess() || confirmed.data() != true) co_return false;
  async::Future<void> reading = refresh(exitServiceId, true);
  co_await reading;
  co_return true;
}

void PairEntryWatch::reset() {
  _options.clear();
  _fetchedAt.clear();
  _inFlight.clear();
  _ineligible.clear();
  _dismissedKeys.clear();
  _seenAccountRevision.reset();
  _revision = 0;
  _clock = nullptr;
  ++_generation;
}

}  // namespace korvel::app
