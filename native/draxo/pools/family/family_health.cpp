#include "native/draxo/pools/family/family_health.h"

#include <algorithm>
#include <utility>

namespace korvel::core::pools {
namespace {

constexpr time::MonoTime kNever{};

bool set(time::MonoTime t) { return t != kNever; }

// `t` is set and less than the evidence window before `now`.
bool recent(time::MonoTime t, time::MonoTime now) { return set(t) && now - t < familyEvidenceWindow; }

}  // namespace

familyHealth::familyHealth(std::string primary, std::string alternate, std::string cacheKey, time::Clock& clock,
                           familyCacheMap& cache)
    : _clock(clock), _cache(cache), _addr{std::move(primary), std::move(alternate)}, _cacheKey(std::move(cacheKey)) {
  if (_addr[1].empty() || _addr[1] == _addr[0]) return;
  const time::MonoTime now = _clock.now();
  const std::optional<familyCacheEntry> remembered = _cache.get(_cacheKey, now);
  if (!remembered || (remembered->role != rolePrimary && remembered->role != roleAlternate)) return;
  const auto r = static_cast<std::size_t>(remembered->role);
  _bad[r] = true;
  _badSince[r] = now;
  _backoff[r] = std::clamp(remembered->backoff, familyProbeFloor, familyProbeCeiling);
  _nextProbe[r] = now + _backoff[r];
}

void familyHealth::record(const std::string& address, const runtime::Error& outcome) {
  if (_addr[1].empty()) return;
  int role = -1;
  if (address == _addr[0]) {
    role = rolePrimary;
  } else if (address == _addr[1]) {
    role = roleAlternate;
  } else {
    return;
  }
  const auto r = static_cast<std::size_t>(role);
  const auto o = 1 - r;
  const time::MonoTime now = _clock.now();
  std::lock_guard lock(_mu);
  if (outcome) {
    _lastFail[r] = now;
    ++_failRun[r];
    if (_bad[r]) return;
    if (_bad[o]) {
      // Both addresses fail: the fault lies beyond the family, so the other one comes back.
      if (_failRun[r] >= 2) clearOut(static_cast<int>(o));
      return;
    }
    if (recent(_lastGood[o], now) && _lastGood[o] > _lastGood[r]) markOutByEvidence(role, now);
    return;
  }
  _lastGood[r] = now;
  _failRun[r] = 0;
  if (_bad[r]) clearOut(role);
  if (!_bad[o] && recent(_lastFail[o], now) && _lastFail[o] > _lastGood[o]) markOutByEvidence(static_cast<int>(o), now);
}

void familyHealth::markOutByEvidence(int role, time::MonoTime now) {
  const auto r = static_cast<std::size_t>(role);
  _bad[r] = true;
  _badSince[r] = now;
  if (_backoff[r] == time::Duration::zero()) _backoff[r] = familyProbeFloor;
  _nextProbe[r] = now + _backoff[r];
  _cache.put(_cacheKey, familyCacheEntry{role, _backoff[r], now + familyCacheTTL});
}

void familyHealth::clearOut(int role) {
  const auto r = static_cast<std::size_t>(role);
  _bad[r] = false;
  _backoff[r] = time::Duration::zero();
  _cache.forget(_cacheKey);
}

void familyHealth::markOut(int role) {
  if (role != rolePrimary && role != roleAlternate) return;
  const auto r = static_cast<std::size_t>(role);
  const time::MonoTime now = _clock.now();
  std::lock_guard lock(_mu);
  if (_bad[1 - r]) return;
  _bad[r] = true;
  _badSince[r] = now;
  _backoff[r] = familyProbeFloor;
  _nextProbe[r] = now + familyProbeFloor;
}

int familyHealth::outAlone() const {
  for (int role : {rolePrimary, roleAlternate}) {
    const auto r = static_cast<std::size_t>(role);
    if (_bad[r] && !_bad[1 - r]) return role;
  }
  return -1;
}

familyUsable familyHealth::usable() const {
  std::lock_guard lock(_mu);
  if (_bad[0] && _bad[1]) return {};
  return {!_bad[0], !_bad[1]};
}

std::optional<familyOut> familyHealth::outRole() const {
  const time::MonoTime now = _clock.now();
  std::lock_guard lock(_mu);
  const int role = outAlone();
  if (role < 0) return std::nullopt;
  const auto r = static_cast<std::size_t>(role);
  return familyOut{_addr[r], std::max(_nextProbe[r] - now, time::Duration::zero())};
}

std::optional<familyProbe> familyHealth::dueProbe() {
  const time::MonoTime now = _clock.now();
  std::lock_guard lock(_mu);
  if (_probing) return std::nullopt;
  const int role = outAlone();
  if (role < 0) return std::nullopt;
  const auto r = static_cast<std::size_t>(role);
  if (_nextProbe[r] > now) return std::nullopt;
  _probing = true;
  ++_probes[r];
  return familyProbe{_addr[r], role};
}

void familyHealth::probeDone(int role, const runtime::Error& outcome) {
  const time::MonoTime now = _clock.now();
  std::lock_guard lock(_mu);
  _probing = false;
  if (role != rolePrimary && role != roleAlternate) return;
  const auto r = static_cast<std::size_t>(role);
  // A probe that worked has cleared the mark already, through record.
  if (!outcome || !_bad[r]) return;
  _backoff[r] = std::min(2 * _backoff[r], familyProbeCeiling);
  if (_backoff[r] < familyProbeFloor) _backoff[r] = familyProbeFloor;
  _nextProbe[r] = now + _backoff[r];
  _cache.put(_cacheKey, familyCacheEntry{role, _backoff[r], now + familyCacheTTL});
}

std::string familyHealth::describe(bool dualStack) const {
  if (!dualStack) return "v4";
  const time::MonoTime now = _clock.now();
  std::lock_guard lock(_mu);
  const int role = outAlone();
  if (role < 0) return "dual";
  const auto r = static_cast<std::size_t>(role);
  return std::string(roleNames[1 - r]) + "-only (" + roleNames[r] + " failed, probe in " +
         familyWaitText(_nextProbe[r] - now) + ", probes " + std::to_string(_probes[r]) + ")";
}

std::string familyWaitText(time::Duration wait) {
  using std::chrono::milliseconds;
  const auto ms = std::chrono::duration_cast<milliseconds>(wait).count();
  // Rounded to whole seconds, halves away from zero; nothing below zero.
  const long long seconds = ms <= 0 ? 0 : (ms + 500) / 1000;
  const long long h = seconds / 3600;
  const long long m = seconds / 60 % 60;
  const long long s = seconds % 60;
  std::string out;
  if (h > 0) out += std::to_string(h) + "h";
  if (h > 0 || m > 0) out += std::to_string(m) + "m";
  out += std::to_string(s) + "s";
  return out;
}

}  // namespace korvel::core::pools
