#pragma once

// The carrier plan of a start: the profile's endpoints (base first), which one is
// preferred, and which SSH settings each carrier slot dials on each endpoint. Alternate
// (IPv6) addresses are kept only when the path has global IPv6. A base endpoint with an
// alternate address different from its primary is dual-stack: its family health decides
// whether a slot dials both addresses (even slots the alternate first, odd slots the
// primary first) or only the one whose family works. Extra endpoints never take part in
// family health; odd slots swap their two addresses.
//
// Copies of the plan's pointer share the preferred cell (atomic) and the health record (its
// own lock), so the start's task and every slot's dialling task may use it at once.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "native/draxo/pools/family/family_cache.h"
#include "native/draxo/pools/family/family_health.h"
#include "native/draxo/pools/plan/path_facts.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvel::core::stages {
class ConnectStages;
}  // namespace korvel::core::stages

namespace korvel::core::pools {

class carrierPlan {
 public:
  // Use newCarrierPlan.
  carrierPlan(draxo::SSHConfig base, std::vector<draxo::SSHConfig> extra, bool dualStack,
              std::shared_ptr<familyHealth> health);

  // 1 plus the number of extra endpoints.
  int endpointCount() const { return static_cast<int>(_extra.size()) + 1; }
  // The settings for (endpoint, slot); an index out of range gives the base endpoint's.
  draxo::SSHConfig endpointConfig(int endpoint, int slot) const;
  // The preferred endpoint, or 0 when none is (or it is out of range).
  int preferredIndex() const;
  bool hasPreferred() const { return _preferred.load() >= 0; }
  // Sets the preferred endpoint when the index is in range; others are ignored.
  void setPreferred(int index);

  // Protocol 2 keeps a standby carrier (set from the feature "draxo2_standby").
  bool standby() const { return _standby.load(); }
  void setStandby(bool on) { _standby.store(on); }

  // The connect stages of the start that made the plan, for protocol 2 dialling and the race
  // to stamp; none when the start records none. Set once by the start before any dial.
  const std::shared_ptr<stages::ConnectStages>& connectStages() const { return _stages; }
  void setConnectStages(std::shared_ptr<stages::ConnectStages> stages) { _stages = std::move(stages); }

  // The base endpoint has two different addresses and the path has global IPv6.
  bool dualStack() const { return _dualStack; }
  // Present exactly when dual-stack.
  const std::shared_ptr<familyHealth>& health() const { return _health; }
  // The family state for the status line: "v4", "dual", or which family is out.
  std::string describeFamily() const;
  // The base endpoint's settings as the plan keeps them (no result callback).
  const draxo::SSHConfig& base() const { return _base; }

 private:
  draxo::SSHConfig _base;
  std::vector<draxo::SSHConfig> _extra;
  bool _dualStack;
  std::shared_ptr<familyHealth> _health;
  std::atomic<int> _preferred{-1};
  std::atomic<bool> _standby{false};
  std::shared_ptr<stages::ConnectStages> _stages;
};

// What a plan's family health takes: its clock and the cache of remembered verdicts.
struct planHealthDeps {
  time::Clock* clock = nullptr;          // none: the system clock
  familyCacheMap* cache = nullptr;       // none: the process-wide family cache
};

// The plan of the base configuration and the extra ones, on the path facts given, with no
// preferred endpoint.
std::shared_ptr<carrierPlan> newCarrierPlan(std::vector<draxo::SSHConfig> extra, draxo::SSHConfig base,
                                            const pathFacts& facts, planHealthDeps deps = {});
// The same with the IPv6 fact given; the IPv4 fact and the network identity are read from
// the machine, only when the base endpoint is dual-stack.
std::shared_ptr<carrierPlan> newCarrierPlan(std::vector<draxo::SSHConfig> extra, draxo::SSHConfig base,
                                            bool pathHasIPv6, planHealthDeps deps = {});

// Runs the family prober of a dual-stack plan until `ctx` ends (nothing for other plans):
// each probe dials one SSH session (with the start's session options) to the out address
// alone over the base's settings.
asio::awaitable<void> runPlanProbes(runtime::Runtime& rt, runtime::CancelToken ctx, std::shared_ptr<carrierPlan> plan,
                                    draxo::Options options);

}  // namespace korvel::core::pools
