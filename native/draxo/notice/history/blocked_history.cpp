/*
 * Guards lease contexts, the event logs' attachment and the current-lease pointer with one mutex,
 * the registry's. Control runs from prepareVerified() through prepare(), which hands out a ticket,
 * to setContext() and then commit(), which attaches a log and makes the lease current. From then
 * on addSourced() writes to that log, and the registry's readers serve it. Recording and reading
 * both check under the mutex which lease is current, so a superseded lease may still be held and
 * called without touching its successor's history.
 */
#include "native/draxo/notice/history/blocked_history.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/sha256.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/wire/strict_json.h"
#include "native/draxo/notice/history/history_reply.h"
#include "native/draxo/notice/history/profile_scope.h"

#include <exception>

namespace korvel::core::notice {

namespace {

constexpr std::size_t kGenerationBytes = 16;

runtime::Error historyError(std::string text) {
  return runtime::Error::make(runtime::ErrorKind::other, std::move(text));
}

// A context that was never set counts as not ended, so commit() accepts a lease without one;
// liveLocked() is stricter and requires it.
bool ended(const std::optional<runtime::CancelToken>& context) { return context && context->isDone(); }

}  // namespace

BlockedHistoryLease::BlockedHistoryLease(PrivateTag, BlockedHistoryRegistry* owner, std::uint64_t ticket,
                                         std::string profile, std::string generation)
    : _owner(owner), _ticket(ticket), _profile(std::move(profile)), _generation(std::move(generation)) {}

void BlockedHistoryLease::setContext(runtime::CancelToken context) {
  std::lock_guard lock(_owner->_mu);
  _context = std::move(context);
}

std::optional<runtime::CancelToken> BlockedHistoryLease::context() const {
  std::lock_guard lock(_owner->_mu);
  return _context;
}

void BlockedHistoryLease::addSourced(std::string_view host, std::string_view rule, std::string_view network, int port,
                                     bool page, std::string_view source) {
  std::lock_guard lock(_owner->_mu);
  // The identity test matters because a superseded lease still holds its log, and a successor of
  // the same profile writes to that very object.
  if (_owner->_current.get() != this || !_log || ended(_context)) return;
  _log->addSourced(host, rule, network, port, page, source);
}

BlockedHistoryRegistry::BlockedHistoryRegistry(const time::Clock& clock, crypto::RandomSource& random,
                                               time::UtcOffsetAt offset)
    : _clock(clock), _random(random), _offset(std::move(offset)) {}

runtime::Result<std::shared_ptr<BlockedHistoryLease>> BlockedHistoryRegistry::prepare(const draxo::Profile& profile) {
  std::string scope = blockedHistoryProfileScope(profile);
  if (scope.empty()) return historyError("DRAXO blocked history scope unavailable");
  // The random bytes are drawn before the counter moves, so a failing source uses up no ticket and
  // a start already prepared can still commit.
  crypto::Bytes generation(kGenerationBytes);
  try {
    _random.fill(generation);
  } catch (const std::exception&) {
    return historyError("DRAXO blocked history generation unavailable");
  }
  std::lock_guard lock(_mu);
  // Raising the counter is what supersedes earlier leases: once tickets 1 and 2 are out, commit()
  // compares 1 with 2 and refuses the older one.
  ++_prepared;
  return std::make_shared<BlockedHistoryLease>(BlockedHistoryLease::PrivateTag{}, this, _prepared, std::move(scope),
                                               crypto::hexEncode(generation));
}

runtime::Result<std::shared_ptr<BlockedHistoryLease>> BlockedHistoryRegistry::prepareVerified(
    const draxo::Profile& profile, std::string_view envelope, std::string_view ticket,
    std::optional<runtime::CancelToken> context) {
  if (!context || context->isDone()) {
    return runtime::Error::make(runtime::ErrorKind::cancelled, "DRAXO blocked history start canceled");
  }
  if (envelope.size() > draxo::kMaxEnvelopeBytes) {
    return historyError("DRAXO blocked history verified payload unavailable");
  }
  draxo::ProfileEnvelope decoded;
  if (auto err = draxo::StrictJSON(crypto::asBytes(envelope), decoded)) return err;
  // The lease's digest is taken over these decoded bytes, not over the Base64 text, so a hash
  // passed to startHistorySnapshot() has to be computed the same way.
  std::optional<crypto::Bytes> payload = crypto::base64Decode(decoded.Payload);
  if (!payload || payload->empty()) return historyError("DRAXO blocked history verified payload unavailable");
  // prepare() has released the mutex when it returns, which setContext() below needs, as a
  // std::mutex cannot be locked twice by one thread. The digest and ticket are written without it
  // because the lease has not been handed out yet.
  auto lease = prepare(profile);
  if (!lease) return lease.error();
  (*lease)->_payloadSHA = crypto::sha256Hex(*payload);
  (*lease)->_startTicket = std::string(ticket);
  (*lease)->setContext(std::move(*context));
  return lease;
}

bool BlockedHistoryRegistry::commit(const std::shared_ptr<BlockedHistoryLease>& lease) {
  std::lock_guard lock(_mu);
  // An attached log doubles as the mark of a lease that was already committed.
  if (!lease || lease->_owner != this || lease->_ticket != _prepared || lease->_log || ended(lease->_context)) {
    return false;
  }
  // The log is shared, not copied, and the previous tunnel's context is not looked at, so history
  // survives a gap between tunnels. Only the current lease is compared: after profiles A, B and A
  // again, the second A starts empty.
  if (_current && _current->_log && _current->_profile == lease->_profile) {
    lease->_log = _current->_log;
  } else {
    lease->_log = std::make_shared<split::blockedLog>(_clock, _offset);
  }
  _current = lease;
  return true;
}

// Call with _mu held, since it reads _current and the lease's guarded fields.
bool BlockedHistoryRegistry::liveLocked(const BlockedHistoryLease& lease) const {
  return _current.get() == &lease && lease._log && lease._context && !lease._context->isDone();
}

std::optional<std::string> BlockedHistoryRegistry::liveJSON() const {
  std::lock_guard lock(_mu);
  if (!_current || !liveLocked(*_current)) return std::nullopt;
  return _current->_log->json();
}

void BlockedHistoryRegistry::clearLive() {
  std::lock_guard lock(_mu);
  if (_current && liveLocked(*_current)) _current->_log->clear();
}

std::string BlockedHistoryRegistry::snapshotOf(const std::shared_ptr<BlockedHistoryLease>& lease) const {
  // One lock spans the check and the reply, so no commit or new event can fall between them.
  std::lock_guard lock(_mu);
  if (!lease || _current != lease || !lease->_log || ended(lease->_context)) return unsupportedHistoryReply();
  return supportedHistoryReply(lease->_profile, lease->_generation, lease->_log->json());
}

// The context is not tested here; bindSuccessfulStart() covers that through ready().
bool BlockedHistoryRegistry::isCurrentLocked(const std::shared_ptr<BlockedHistoryLease>& lease) const {
  return lease && _current == lease && lease->_log;
}

BlockedHistoryRegistry& splitBlockedHistory() {
  // The object is never deleted, so the raw _owner pointer in a lease stays valid even during
  // static destruction.
  static BlockedHistoryRegistry* registry =
      new BlockedHistoryRegistry(time::SystemClock::instance(), crypto::defaultRandomSource());
  return *registry;
}

}  // namespace korvel::core::notice
