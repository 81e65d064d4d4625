/*
 * Starts the policy's part of a tunnel: derives the key from network and node, asks the policy for
 * a mode under that key, logs the choice and makes the session that scores this tunnel's flows
 * under the same key and mode.
 */
#include "native/draxo/pools/policy/policy_start.h"

#include <utility>

#include "lib/log/log.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/pools/policy/hybrid_mode.h"

namespace korvel::core::pools {
namespace {

constexpr std::string_view kLogTag = "draxo";

}  // namespace

hybridPolicyStart startHybridPolicyWith(hybridPolicy& policy, const std::string& networkIdentity,
                                        const std::string& nodeAddress, time::Clock& clock, policyScheduler after) {
  const std::string key = policyKey(networkIdentity, nodeAddress);
  const auto [mode, probe] = policy.chooseMode(key);
  log::info(kLogTag, "hybrid policy: key=" + key + " start mode=" + std::string(hybridModeName(mode)) +
                         " probe=" + (probe ? "true" : "false"));
  hybridPolicyStart start;
  start.mode = mode;
  start.probe = probe;
  // The session gets the very mode and probe flag returned to the caller, so later scores count
  // for the mode the pool runs in.
  start.session = policySession::make(policy, key, mode, probe, clock, std::move(after));
  return start;
}

hybridPolicyStart startHybridPolicy(runtime::Runtime& rt, const std::string& networkIdentity,
                                    const std::string& nodeAddress) {
  return startHybridPolicyWith(hybridLearned(), networkIdentity, nodeAddress, rt.clock(), runtimeScheduler(rt));
}

}  // namespace korvel::core::pools
