#pragma once

// The browser-policy registry: it holds the last successful start (its profile envelope,
// trust roots, device-key signer, history lease and split plan, and a weak reference to its
// tunnel) while that start's tunnel runs, and lets it go when the tunnel's context ends. The binding never waits for a
// lock: when this registry or the history registry is busy it gives up.
//
//   splitBrowserPolicy().bindSuccessfulStart(tunnel, lease, plan, envelope, roots, signer);

#include "native/draxo/core/split/plan.h"
#include "native/draxo/pools/tunnel_signer.h"
#include "native/draxo/notice/history/blocked_history.h"
#include "native/draxo/notice/history/started_tunnel.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace korvel::core::notice {

struct BrowserCommittedStart {
  std::string envelope;
  std::string roots;
  std::shared_ptr<pools::tunnelSigner> signer;
  // Held weakly: the binding must never keep a tunnel that its owner dropped running.
  std::weak_ptr<StartedTunnel> tunnel;
  runtime::CancelToken context;  // the tunnel's
  std::shared_ptr<BlockedHistoryLease> lease;
  std::shared_ptr<const split::Plan> applied;

  // Its context is the tunnel's and live, and the tunnel runs and may reconnect.
  bool ready() const;
};

class BrowserPolicyRegistry {
 public:
  // Records the start as the committed one. False (and nothing kept) when a part is
  // missing, the lease's start ticket is not 32 lower-case hex digits, either registry is
  // busy, the start is not ready, or the lease is not the live current lease of the
  // tunnel's context. A bound start is dropped when its tunnel's context ends.
  bool bindSuccessfulStart(std::shared_ptr<StartedTunnel> tunnel, std::shared_ptr<BlockedHistoryLease> lease,
                           std::shared_ptr<const split::Plan> applied, std::string_view envelope,
                           std::string_view roots, std::shared_ptr<pools::tunnelSigner> signer);

  // The bound start, or none.
  std::shared_ptr<const BrowserCommittedStart> committed() const;

 private:
  mutable std::mutex _mu;
  std::shared_ptr<const BrowserCommittedStart> _start;  // under _mu
};

// The registry of this library, created on first use, never freed.
BrowserPolicyRegistry& splitBrowserPolicy();

}  // namespace korvel::core::notice
