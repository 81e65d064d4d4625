#pragma once

// Address-family health of one dual-stack endpoint: the primary address (its host) and the
// alternate (its IPv6 address). Every SSH dial tells it how each address fared. When one
// address fails while the other has worked lately, that address's family goes out: carriers
// stay off it and a prober tries it again with a back-off growing from 60 s to 600 s. The
// verdict is remembered per endpoint pair and network in the process-wide family cache, so
// the next start on the same network begins with it. Both roles are never out together: a
// family is only judged out against the other one working.
//
// Thread-safe: the dialling tasks of all slots, the prober and the status reader call it
// at once; one lock guards the record and is never held across a wait.

#include "lib/runtime/error.h"
#include "lib/time/clock.h"
#include "native/draxo/pools/family/family_cache.h"

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace korvel::core::pools {

inline constexpr int rolePrimary = 0;
inline constexpr int roleAlternate = 1;
inline constexpr std::array<const char*, 2> roleNames{"primary", "alternate"};
inline constexpr int familyV4 = 0;
inline constexpr int familyV6 = 1;

// How recent the other address's success (or this one's failure) must be to judge a family.
inline constexpr time::Duration familyEvidenceWindow = std::chrono::seconds(600);
// The probe back-off of a family that is out: first, largest.
inline constexpr time::Duration familyProbeFloor = std::chrono::seconds(60);
inline constexpr time::Duration familyProbeCeiling = std::chrono::seconds(600);

struct familyUsable {
  bool primary = true;
  bool alternate = true;
  bool operator==(const familyUsable&) const = default;
};

// The role that is out: its address and how long until its next probe.
struct familyOut {
  std::string address;
  time::Duration probeIn{};
};

// A probe the prober should run now.
struct familyProbe {
  std::string address;
  int role = 0;
};

class familyHealth {
 public:
  // Starts with a remembered verdict of `cache` under `cacheKey`, when there is a live one.
  familyHealth(std::string primary, std::string alternate, std::string cacheKey, time::Clock& clock,
               familyCacheMap& cache = familyCache());

  familyHealth(const familyHealth&) = delete;
  familyHealth& operator=(const familyHealth&) = delete;

  // The outcome of one address of a dial (no error: it worked). Addresses of neither role
  // are ignored. Shaped as the SSH dialer's per-address result callback.
  void record(const std::string& address, const runtime::Error& outcome);
  // Takes a role out without evidence (the path has no IPv4); nothing while the other is out.
  // Not remembered in the cache.
  void markOut(int role);
  familyUsable usable() const;
  std::optional<familyOut> outRole() const;

  // The prober's two steps: the probe that is due now (none while one runs), then its outcome.
  std::optional<familyProbe> dueProbe();
  void probeDone(int role, const runtime::Error& outcome);

  // The family state for the status line: "dual", "v4" (not dual-stack), or for example
  // "alternate-only (primary failed, probe in 45s, probes 1)".
  std::string describe(bool dualStack) const;

  const std::string& address(int role) const { return _addr[static_cast<std::size_t>(role)]; }
  const std::string& cacheKey() const { return _cacheKey; }

 private:
  // With _mu held.
  void markOutByEvidence(int role, time::MonoTime now);
  void clearOut(int role);
  int outAlone() const;

  time::Clock& _clock;
  familyCacheMap& _cache;
  const std::array<std::string, 2> _addr;
  const std::string _cacheKey;

  mutable std::mutex _mu;
  std::array<time::MonoTime, 2> _lastGood{};
  std::array<time::MonoTime, 2> _lastFail{};
  std::array<int, 2> _failRun{};
  std::array<bool, 2> _bad{};
  std::array<time::MonoTime, 2> _badSince{};
  std::array<time::MonoTime, 2> _nextProbe{};
  std::array<time::Duration, 2> _backoff{};
  bool _probing = false;
  std::array<int, 2> _probes{};
};

// A whole-second wait as the status line writes it: "1h2m3s", "1m0s", "45s", "0s" (halves
// rounded away from zero; negative waits are 0s).
std::string familyWaitText(time::Duration wait);

}  // namespace korvel::core::pools
