#pragma once

// The policy's part of a tunnel start with the hybrid pool and bulk learning on: the key of
// the network and node, the mode to start in (logged as "hybrid policy: key=... start
// mode=... probe=..."), and the session that learns from this tunnel's flows, scoring on
// the runtime's timers.
//
//   hybridPolicyStart policy = startHybridPolicy(rt, networkIdentity(), primaryAddress);
//   ... newHybridPoolMode(rt, ctx, starters, classifier, policy.mode) ...

#include <memory>
#include <string>

#include "native/draxo/pools/policy/policy_session.h"

namespace korvel::core::pools {

struct hybridPolicyStart {
  int mode = 0;
  bool probe = false;
  std::shared_ptr<policySession> session;
};

// With the process's policy (hybridLearned) and the runtime's clock and timers.
hybridPolicyStart startHybridPolicy(runtime::Runtime& rt, const std::string& networkIdentity,
                                    const std::string& nodeAddress);
// The same with a given policy, clock and scheduler.
hybridPolicyStart startHybridPolicyWith(hybridPolicy& policy, const std::string& networkIdentity,
                                        const std::string& nodeAddress, time::Clock& clock,
                                        policyScheduler after);

}  // namespace korvel::core::pools
