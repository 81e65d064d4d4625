#pragma once

// The policy's part in one tunnel start: the bulk flows that start together (each within
// 100 ms of the previous) form a group; 12 s after a group began it is scored by the data
// it delivered, and the score is recorded under the group's size class and the running mode.
//
//   auto session = policySession::make(hybridLearned(), key, mode, probe, clock, scheduler);
//   session->bind({.fallbacks = ..., .delivered = ..., .fastNow = ...});   // the pool's learn
//   auto group = session->join(now);               // a bulk flow
//   session->add(group, flow, true);               // once it is connected
//   session->add(nullptr, flow, false);            // another flow, into the current group

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "native/draxo/pools/policy/hybrid_policy.h"
#include "native/draxo/pools/policy/policy_flow.h"

namespace korvel::runtime {
class Runtime;
}

namespace korvel::core::pools {

// Runs fn once after the delay.
using policyScheduler = std::function<void(time::Duration delay, std::function<void()> fn)>;

// The one-shot timers of a runtime (virtual or real); harmless once the runtime has closed.
policyScheduler runtimeScheduler(runtime::Runtime& rt);

// What the session reads of its hybrid pool. Each may be empty; the functions may outlive
// the pool, so they hold what they read by shared or weak reference.
struct policyCounters {
  std::function<std::uint64_t()> fallbacks;  // flows moved to the other protocol
  std::function<std::uint64_t()> delivered;  // bytes delivered to the pool's flows
  std::function<bool()> fastNow;             // the slow-path meter proved the path fast
};

struct policyGroup {
  time::MonoTime start{};
  time::MonoTime last{};
  int size = 0;
  std::vector<std::shared_ptr<policyFlow>> flows;   // bulk
  std::vector<std::shared_ptr<policyFlow>> shorts;  // the others
  bool done = false;
  std::uint64_t fallbacks = 0;
  std::uint64_t rx0 = 0;
};

class policySession : public std::enable_shared_from_this<policySession> {
 public:
  static std::shared_ptr<policySession> make(hybridPolicy& policy, std::string key, int mode, bool probe,
                                             time::Clock& clock, policyScheduler after);

  // The hybrid pool's counters (its learn).
  void bind(policyCounters counters);

  std::shared_ptr<policyGroup> join(time::MonoTime now);
  void add(std::shared_ptr<policyGroup> group, std::shared_ptr<policyFlow> flow, bool bulk);
  // Scores the group; the scheduler runs it 12 s after the group began.
  void score(const std::shared_ptr<policyGroup>& group);

  // "net=%s policy=%s learn_n=%d".
  std::string JournalFields() const;

  const std::string& key() const { return _key; }
  int mode() const { return _mode; }
  bool probe() const { return _probe; }

 private:
  policySession(hybridPolicy& policy, std::string key, int mode, bool probe, time::Clock& clock,
                policyScheduler after);

  hybridPolicy& _policy;
  const std::string _key;
  const int _mode;
  const bool _probe;
  time::Clock& _clock;
  const policyScheduler _after;

  mutable std::mutex mu;
  std::shared_ptr<policyGroup> cur;  // under mu
  policyCounters counters;           // under mu
};

}  // namespace korvel::core::pools
