/*
 * Decides which address each carrier slot dials first, for a base endpoint (index 0) and extra
 * endpoints (from 1 up). buildPlan settles the address pairs once and creates a familyHealth only
 * when the base has a distinct second address and the path has IPv6. endpointConfig then consults
 * that health on each call and installs a hook that records dial outcomes in it, so later configs
 * can follow earlier results. runPlanProbes works on the same health object and returns at once
 * for a plan without one.
 */
#include "native/draxo/pools/plan/carrier_plan.h"

#include "lib/time/system_clock.h"
#include "native/draxo/pools/family/family_prober.h"
#include "native/draxo/pools/plan/family_probe_dial.h"

#include <utility>

namespace korvel::core::pools {
namespace {

bool hasOwnAlternate(const draxo::SSHConfig& cfg) {
  return !cfg.AlternateAddress.empty() && cfg.AlternateAddress != cfg.Address;
}

std::shared_ptr<carrierPlan> buildPlan(std::vector<draxo::SSHConfig> extra, draxo::SSHConfig base, bool v6Ok,
                                       const std::function<pathFacts()>& restOfFacts, planHealthDeps deps) {
  for (draxo::SSHConfig& cfg : extra) {
    // A cleared alternate also keeps endpointConfig from swapping the addresses on odd slots.
    if (!v6Ok || cfg.AlternateAddress == cfg.Address) cfg.AlternateAddress.clear();
  }
  bool dualStack = false;
  std::shared_ptr<familyHealth> health;
  if (hasOwnAlternate(base)) {
    dualStack = v6Ok;
    if (v6Ok) {
      // Asked for only here, so a base without a second address, or a path without IPv6, never
      // costs a look at the path.
      const pathFacts facts = restOfFacts();
      time::Clock& clock = deps.clock ? *deps.clock : static_cast<time::Clock&>(time::SystemClock::instance());
      familyCacheMap& cache = deps.cache ? *deps.cache : familyCache();
      // The key joins both addresses and the path's identity, so what was learnt on one network is
      // not looked up under another.
      health = std::make_shared<familyHealth>(base.Address, base.AlternateAddress,
                                              base.Address + "|" + base.AlternateAddress + "|" + facts.identity, clock,
                                              cache);
      // Marked before the first config is built, so the plan need not learn it from a failed dial.
      if (!facts.hasIPv4) health->markOut(rolePrimary);
    } else {
      base.AlternateAddress.clear();
    }
  }
  // An alternate equal to the primary stays: the SSH dialer treats the two as one.
  return std::make_shared<carrierPlan>(std::move(base), std::move(extra), dualStack, std::move(health));
}

}  // namespace

carrierPlan::carrierPlan(draxo::SSHConfig base, std::vector<draxo::SSHConfig> extra, bool dualStack,
                         std::shared_ptr<familyHealth> health)
    : _base(std::move(base)), _extra(std::move(extra)), _dualStack(dualStack), _health(std::move(health)) {}

// With two extras, endpoint 2 gives _extra[1], while 0, 3 or a negative index gives the base.
draxo::SSHConfig carrierPlan::endpointConfig(int endpoint, int slot) const {
  const bool odd = slot % 2 != 0;
  if (endpoint >= 1 && endpoint <= static_cast<int>(_extra.size())) {
    draxo::SSHConfig cfg = _extra[static_cast<std::size_t>(endpoint - 1)];
    if (odd && !cfg.AlternateAddress.empty()) std::swap(cfg.Address, cfg.AlternateAddress);
    return cfg;
  }
  draxo::SSHConfig cfg = _base;
  if (_health) {
    // The hook holds its own reference to the health, so it stays valid after the plan is gone. It
    // reports by address, so the swaps below do not confuse it.
    cfg.AddressResult = [health = _health](const std::string& address, const runtime::Error& outcome) {
      health->record(address, outcome);
    };
  }
  if (_dualStack && _health) {
    const familyUsable usable = _health->usable();
    // One usable address is dialled alone. When both or neither are usable both stay, and odd
    // slots start with the alternate: slots 0 and 2 lead with the primary, 1 and 3 with the other.
    if (usable.primary && !usable.alternate) {
      cfg.AlternateAddress.clear();
    } else if (usable.alternate && !usable.primary) {
      cfg.Address = cfg.AlternateAddress;
      cfg.AlternateAddress.clear();
    } else if (odd) {
      std::swap(cfg.Address, cfg.AlternateAddress);
    }
  }
  return cfg;
}

int carrierPlan::preferredIndex() const {
  const int preferred = _preferred.load();
  // The value is loaded once, so the index checked is the one returned; anything out of range
  // falls back to the base.
  return preferred >= 0 && preferred < endpointCount() ? preferred : 0;
}

void carrierPlan::setPreferred(int index) {
  // An index out of range is ignored and the earlier preference stays.
  if (index >= 0 && index < endpointCount()) _preferred.store(index);
}

std::string carrierPlan::describeFamily() const {
  if (!_health) return "v4";
  return _health->describe(_dualStack);
}

std::shared_ptr<carrierPlan> newCarrierPlan(std::vector<draxo::SSHConfig> extra, draxo::SSHConfig base,
                                            const pathFacts& facts, planHealthDeps deps) {
  // Capturing by reference is sound because buildPlan calls the function before it returns and
  // does not store it.
  return buildPlan(std::move(extra), std::move(base), facts.hasIPv6, [&facts] { return facts; }, deps);
}

std::shared_ptr<carrierPlan> newCarrierPlan(std::vector<draxo::SSHConfig> extra, draxo::SSHConfig base,
                                            bool pathHasIPv6, planHealthDeps deps) {
  return buildPlan(std::move(extra), std::move(base), pathHasIPv6, readPathFacts, deps);
}

asio::awaitable<void> runPlanProbes(runtime::Runtime& rt, runtime::CancelToken ctx, std::shared_ptr<carrierPlan> plan,
                                    draxo::Options options) {
  if (!plan || !plan->health()) co_return;
  familyProbeFunc probe = familyProbeDial(rt, plan->base(), plan->health(), std::move(options));
  auto probing = runProbes(rt, std::move(ctx), plan->health(), std::move(probe));
  co_await std::move(probing);
}

}  // namespace korvel::core::pools
