/*
 * Binds a started tunnel to its history lease and split plan, and publishes the result as one
 * immutable object behind a shared pointer. bindSuccessfulStart() takes the policy lock, then the
 * history lock, checks the candidate with ready() and the lease's state, and only then replaces
 * the stored start. A callback on the tunnel's context later removes it, and committed() gives
 * readers their own reference.
 */
#include "native/draxo/notice/history/browser_policy.h"

#include "lib/crypto/hex.h"

namespace korvel::core::notice {

namespace {

constexpr std::size_t kStartTicketDigits = 32;

}  // namespace

// Locking the weak pointer keeps the tunnel alive for the length of these checks; a tunnel already
// destroyed gives false.
bool BrowserCommittedStart::ready() const {
  const std::shared_ptr<StartedTunnel> held = tunnel.lock();
  return held && context.sameToken(held->context()) && !context.isDone() && held->IsConnected() &&
         held->CanReconnect();
}

bool BrowserPolicyRegistry::bindSuccessfulStart(std::shared_ptr<StartedTunnel> tunnel,
                                                std::shared_ptr<BlockedHistoryLease> lease,
                                                std::shared_ptr<const split::Plan> applied, std::string_view envelope,
                                                std::string_view roots, std::shared_ptr<pools::tunnelSigner> signer) {
  if (!tunnel || !lease || !lease->owner() || !applied || !signer) return false;
  // A lease from plain prepare() has an empty start ticket and is refused here.
  if (!crypto::isLowerHex(lease->startTicket(), kStartTicketDigits)) return false;
  std::shared_ptr<const BrowserCommittedStart> bound;
  {
    std::unique_lock policyLock(_mu, std::try_to_lock);
    if (!policyLock.owns_lock()) return false;
    std::unique_lock historyLock = lease->owner()->tryLock();
    if (!historyLock.owns_lock()) return false;
    auto start = std::make_shared<BrowserCommittedStart>(BrowserCommittedStart{.envelope = std::string(envelope),
                                                                               .roots = std::string(roots),
                                                                               .signer = std::move(signer),
                                                                               .tunnel = tunnel,
                                                                               .context = tunnel->context(),
                                                                               .lease = lease,
                                                                               .applied = std::move(applied)});
    // The lease's context is read under the history lock already held: the lease keeps it
    // in a field of its own, so no second lock is taken here.
    const std::optional<runtime::CancelToken> leaseContext = lease->contextLocked();
    // Both locks are still held, so the lease cannot be superseded between this check and the
    // assignment below. An earlier bound start stays in place when the check fails.
    if (!start->ready() || !lease->owner()->isCurrentLocked(lease) || !leaseContext ||
        !leaseContext->sameToken(start->context)) {
      return false;
    }
    _start = start;
    bound = std::move(start);
  }
  // Registered with no lock held: an already ended context runs the callback at once.
  std::weak_ptr<const BrowserCommittedStart> weak = bound;
  (void)bound->context.onDone([this, weak] {
    // Comparing with _start keeps the late end of an old tunnel from dropping a newer start. The
    // capture is weak so that the callback does not itself keep the start, and the lease and
    // signer in it, alive.
    std::lock_guard lock(_mu);
    if (auto kept = weak.lock(); kept && _start == kept) _start.reset();
  });
  return true;
}

// The returned start may be dropped from the registry at any moment; the reference keeps its data
// but not its tunnel, so ready() has to be asked again before use.
std::shared_ptr<const BrowserCommittedStart> BrowserPolicyRegistry::committed() const {
  std::lock_guard lock(_mu);
  return _start;
}

BrowserPolicyRegistry& splitBrowserPolicy() {
  static BrowserPolicyRegistry* registry = new BrowserPolicyRegistry();
  return *registry;
}

}  // namespace korvel::core::notice
