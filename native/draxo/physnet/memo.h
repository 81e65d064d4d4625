#pragma once

// Memo: the last value a loader produced, kept for a lifetime. The loader runs under the
// memo's lock, so callers within one lifetime share one load and later callers wait for a
// load in progress. A failed or empty answer is kept like any other.
//
//   physnet::Memo<Choice> index;
//   auto choice = index.Get(clock.now(), std::chrono::seconds(1), [&] { return readRoutes(); });

#include <mutex>
#include <optional>
#include <utility>

#include "lib/time/clock.h"

namespace korvel::core::physnet {

template <class T>
class Memo {
 public:
  // `now` is the caller's time, taken before the lock: a load that waited for another is
  // stamped with the time its caller asked.
  template <class Loader>
  T Get(time::MonoTime now, time::Duration ttl, Loader&& loader) {
    std::lock_guard lock(_mutex);
    if (_at && now - *_at < ttl) return _val;
    _val = std::forward<Loader>(loader)();
    _at = now;
    return _val;
  }

 private:
  std::mutex _mutex;
  std::optional<time::MonoTime> _at;  // empty: never loaded
  T _val{};
};

}  // namespace korvel::core::physnet
