#include "app/services/speed_limits/incoming_speed_limits.h"

#include "app/services/api/my_api.h"
#include "app/services/sharing/shares.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

struct Store {
  toolkit::async::ValueNotifier<std::map<std::int64_t, IncomingShare>> limits;
  std::optional<time::WallTime> loadedAt;
  std::optional<toolkit::async::Future<void>> loading;
  const time::Clock* clock = nullptr;
  // Raised by reset(), so that a load of an earlier world publishes nothing.
  int generation = 0;
};

Store& store() {
  static auto* s = new Store;  // never freed: listeners may outlive static destruction
  return *s;
}

time::WallTime wallNow() {
  const time::Clock* clock = store().clock;
  return clock != nullptr ? clock->wallNow() : time::SystemClock::instance().wallNow();
}

toolkit::async::Task<> load(int revision, int generation) {
  toolkit::async::Task<DataOrFailure<std::vector<IncomingShare>>> loading = getIncomingShares();
  const DataOrFailure<std::vector<IncomingShare>> shares = co_await loading;
  Store& s = store();
  if (s.generation != generation) co_return;
  s.loading.reset();
  if (shares.isSuccess() && MyAPI::accountRevision().value() == revision) IncomingSpeedLimits::take(*shares.data());
}

}  // namespace

toolkit::async::ValueNotifier<std::map<std::int64_t, IncomingShare>>& IncomingSpeedLimits::limits() {
  return store().limits;
}

toolkit::async::Future<void> IncomingSpeedLimits::refresh() {
  Store& s = store();
  if (!MyAPI::auth()) return toolkit::async::makeReadyFuture();
  if (s.loadedAt && wallNow() - *s.loadedAt < kFreshFor) return toolkit::async::makeReadyFuture();
  if (s.loading) return *s.loading;
  toolkit::async::Future<void> started = load(MyAPI::accountRevision().value(), s.generation).future();
  // A load that completed without waiting has already forgotten itself.
  if (!started.isReady()) s.loading = started;
  return started;
}

void IncomingSpeedLimits::take(const std::vector<IncomingShare>& shares) {
  Store& s = store();
  s.loadedAt = wallNow();
  std::map<std::int64_t, IncomingShare> limited;
  for (const IncomingShare& share : shares) {
    if (share.speedLimit || (share.speedLimits && !share.speedLimits->empty())) limited[share.id] = share;
  }
  s.limits.setValue(std::move(limited));
}

std::optional<SpeedLimitValue> IncomingSpeedLimits::of(std::int64_t shareId, std::string_view serviceId) {
  if (shareId <= 0) return std::nullopt;
  const auto& map = store().limits.value();
  const auto it = map.find(shareId);
  if (it == map.end()) return std::nullopt;
  return it->second.speedLimitFor(serviceId);
}

void IncomingSpeedLimits::setClock(const time::Clock* clock) { store().clock = clock; }

void IncomingSpeedLimits::reset() {
  Store& s = store();
  s.limits.setValue({});
  s.loadedAt.reset();
  s.loading.reset();
  s.clock = nullptr;
  ++s.generation;
}

}  // namespace korvel::app
