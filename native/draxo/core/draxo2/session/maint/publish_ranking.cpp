#include <algorithm>
#include <chrono>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2 {

namespace {

// The score of every carrier when none is fit: the live ones stay listed, so datagrams
// keep a path even when every carrier is stalled.
constexpr time::Duration fallbackScore = std::chrono::hours(1);

struct cs {
  carrierRef c;
  time::Duration s;
};

}  // namespace

void Session::publishRanking(time::MonoTime now) {
  std::vector<cs> entries;
  for (const carrierRef& c : carriers) {
    if (c->dead || c->draining || c->held()) continue;
    const Health h = c->state(now, cfg.ProbeInterval);
    if (h != Health::Healthy && h != Health::Suspect) continue;
    entries.push_back({c, c->score(now, cfg.ProbeInterval)});
  }
  if (entries.empty()) {
    for (const carrierRef& c : carriers) {
      if (c->dead || c->draining || c->held()) continue;
      entries.push_back({c, fallbackScore});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const cs& a, const cs& b) { return a.s < b.s; });
  auto r = std::make_shared<draxo2::ranking>();  // the type, not the member of the same name
  r->cars.reserve(entries.size());
  r->scores.reserve(entries.size());
  r->risky.reserve(entries.size());
  for (const cs& e : entries) {
    r->cars.push_back(e.c);
    r->scores.push_back(e.s);
    r->risky.push_back(worthCopy(e.c, now));
  }
  ranking.store(rankingRef(std::move(r)));
}

}  // namespace korvel::core::draxo2
