/*
 * Keeps simulated time and runs the callbacks that fall due as it moves. advanceTo is the centre:
 * it drains the drivers, pops the earliest due wake-up, runs it, drains again, and repeats until
 * nothing is due by the target. One mutex guards the times, the wake-ups and the driver list, and
 * it is released before callbacks and drivers run, so they can call back into the clock.
 */
#include "lib/time/virtual_clock.h"

#include <stdexcept>

namespace korvel::time {

namespace {
// A runaway driver (work that keeps re-posting itself at the same instant) would hang a
// test forever; past this many rounds without time moving, advance() gives up loudly.
constexpr int kMaxIdleRounds = 1'000'000;
}  // namespace

// _monoAtStart copies _now, which works because _now is declared first in the class and so is
// initialised first.
VirtualClock::VirtualClock(WallTime wallStart)
    : _now(MonoTime{std::chrono::hours(1)}), _wallAtStart(wallStart), _monoAtStart(_now) {}

VirtualClock::~VirtualClock() = default;

WallTime VirtualClock::defaultWallStart() {
  // 2026-01-01T00:00:00Z
  return WallTime{std::chrono::seconds(1767225600)};
}

MonoTime VirtualClock::now() const {
  std::lock_guard lock(_mutex);
  return _now;
}

WallTime VirtualClock::wallNow() const {
  std::lock_guard lock(_mutex);
  // Wall time is an anchor plus the monotonic time passed since it was set, so setWallTime has to
  // move both anchor values together.
  return _wallAtStart + (_now - _monoAtStart);
}

void VirtualClock::setWallTime(WallTime t) {
  std::lock_guard lock(_mutex);
  _wallAtStart = t;
  _monoAtStart = _now;
}

VirtualClock::WakeId VirtualClock::scheduleAt(MonoTime at, std::function<void()> fn) {
  std::lock_guard lock(_mutex);
  const WakeId id = _nextWakeId++;
  // The id is part of the key, so equal deadlines sort by id, which is the order of scheduling.
  // The index keeps the deadline for each id, which cancel needs to rebuild the key.
  _wakes.emplace(WakeKey{at, id}, std::move(fn));
  _wakeIndex.emplace(id, at);
  return id;
}

bool VirtualClock::cancel(WakeId id) {
  std::function<void()> dropped;  // destroyed outside the lock: it may own anything
  {
    std::lock_guard lock(_mutex);
    auto it = _wakeIndex.find(id);
    if (it == _wakeIndex.end()) return false;
    // Both maps are changed together under the lock, so an id found in the index also has its
    // entry here.
    auto wake = _wakes.find(WakeKey{it->second, id});
    dropped = std::move(wake->second);
    _wakes.erase(wake);
    _wakeIndex.erase(it);
  }
  return true;
}

std::optional<MonoTime> VirtualClock::nextWake() const {
  std::lock_guard lock(_mutex);
  if (_wakes.empty()) return std::nullopt;
  return _wakes.begin()->first.first;
}

std::size_t VirtualClock::pendingWakes() const {
  std::lock_guard lock(_mutex);
  return _wakes.size();
}

VirtualClock::DriverId VirtualClock::addDriver(Driver driver) {
  std::lock_guard lock(_mutex);
  const DriverId id = _nextDriverId++;
  _drivers.emplace_back(id, std::move(driver));
  return id;
}

void VirtualClock::removeDriver(DriverId id) {
  std::lock_guard lock(_mutex);
  std::erase_if(_drivers, [id](const auto& d) { return d.first == id; });
}

bool VirtualClock::runDriversOnce() {
  std::vector<std::pair<DriverId, Driver>> drivers;
  {
    std::lock_guard lock(_mutex);
    // Works on a copy, because a driver may add or remove drivers while the loop runs; one added
    // now gets its turn in the next round.
    drivers = _drivers;
  }
  bool ran = false;
  for (auto& [id, driver] : drivers) {
    {
      // A driver removed by an earlier driver in this round must not run.
      std::lock_guard lock(_mutex);
      bool present = false;
      for (const auto& d : _drivers) present = present || d.first == id;
      if (!present) continue;
    }
    // The call stands first so that it is made even when an earlier driver has already set ran.
    ran = driver() || ran;
  }
  return ran;
}

void VirtualClock::drainDrivers() {
  for (int round = 0; runDriversOnce(); ++round) {
    if (round >= kMaxIdleRounds) throw std::runtime_error("VirtualClock: drivers never went idle");
  }
}

std::optional<std::function<void()>> VirtualClock::popDueWake(MonoTime limit) {
  std::lock_guard lock(_mutex);
  if (_wakes.empty()) return std::nullopt;
  auto first = _wakes.begin();
  if (first->first.first > limit) return std::nullopt;
  // A wake-up that is already overdue runs at the current time; time does not go back to its
  // deadline.
  if (first->first.first > _now) _now = first->first.first;
  auto fn = std::move(first->second);
  _wakeIndex.erase(first->first.second);
  _wakes.erase(first);
  return fn;
}

void VirtualClock::runUntilIdle() { advanceTo(now()); }

void VirtualClock::advance(Duration d) { advanceTo(now() + d); }

void VirtualClock::advanceTo(MonoTime target) {
  // Drivers run first, as their work may schedule wake-ups that are due before the target.
  drainDrivers();
  int rounds = 0;
  MonoTime last = now();
  while (auto fn = popDueWake(target)) {
    (*fn)();
    drainDrivers();
    const MonoTime current = now();
    // Counts wake-ups in a row that leave time where it was; a step forward resets the count, so a
    // long run of spaced wake-ups does not trip the limit.
    rounds = current == last ? rounds + 1 : 0;
    last = current;
    if (rounds >= kMaxIdleRounds) {
      throw std::runtime_error("VirtualClock: wake-ups keep re-arming at the same instant");
    }
  }
  std::lock_guard lock(_mutex);
  // Covers the stretch after the last wake-up. The check keeps a target in the past from turning
  // time back.
  if (target > _now) _now = target;
}

bool VirtualClock::advanceUntil(const std::function<bool()>& done, Duration limit) {
  const MonoTime end = now() + limit;
  drainDrivers();
  while (!done()) {
    auto next = nextWake();
    if (!next || *next > end) {
      advanceTo(end);
      return done();
    }
    // Runs all wake-ups due at that instant before done is asked again, so the condition is
    // checked between instants, not between wake-ups that share one.
    advanceTo(*next);
  }
  return true;
}

}  // namespace korvel::time
