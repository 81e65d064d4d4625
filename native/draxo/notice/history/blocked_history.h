#pragma once

// The blocked-site history of tunnel starts. A start prepares a lease before it dials and
// commits it once its tunnel runs; only the most recently prepared lease can commit, so a
// newer start supersedes one still starting. A committed lease is the registry's current
// one: its log carries on the log of the previous current lease of the same profile, and
// block events are recorded through it while its tunnel's context lives.
//
//   auto lease = splitBlockedHistory().prepareVerified(profile, envelope, ticket, opContext);
//   (*lease)->setContext(tunnelContext);
//   if (!splitBlockedHistory().commit(*lease)) ... // "DRAXO blocked history start superseded"
//   (*lease)->addSourced("ads.example", "example", "tcp", 443, false, "");
//
// Lock order: the start operation's lock, then the registry's, then a log's. The registry
// outlives its leases (the process-wide one lives as long as the library).

#include "lib/crypto/random_source.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/split/block/blocked_log.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::core::notice {

class BlockedHistoryRegistry;

class BlockedHistoryLease final : public split::BlockedEventSink {
 public:
  struct PrivateTag {};
  BlockedHistoryLease(PrivateTag, BlockedHistoryRegistry* owner, std::uint64_t ticket, std::string profile,
                      std::string generation);

  BlockedHistoryRegistry* owner() const { return _owner; }
  std::uint64_t ticket() const { return _ticket; }
  const std::string& profile() const { return _profile; }        // 64 lower-case hex digits
  const std::string& generation() const { return _generation; }  // 32 lower-case hex digits
  const std::string& payloadSHA() const { return _payloadSHA; }  // "" unless prepared verified
  const std::string& startTicket() const { return _startTicket; }

  // The tunnel's context, set by the start before it commits.
  void setContext(runtime::CancelToken context);
  std::optional<runtime::CancelToken> context() const;
  // The same, for a caller that holds the owner's lock (see tryLock()).
  std::optional<runtime::CancelToken> contextLocked() const { return _context; }

  // Records one block event in the history's log while this lease is the live current one
  // (committed, not superseded, its context not ended); otherwise drops it.
  void addSourced(std::string_view host, std::string_view rule, std::string_view network, int port, bool page,
                  std::string_view source) override;

 private:
  friend class BlockedHistoryRegistry;

  BlockedHistoryRegistry* const _owner;
  const std::uint64_t _ticket;
  const std::string _profile;
  const std::string _generation;
  std::string _payloadSHA;   // set before the lease is handed out
  std::string _startTicket;  // set before the lease is handed out
  // Under the owner's lock:
  std::optional<runtime::CancelToken> _context;
  std::shared_ptr<split::blockedLog> _log;
};

class BlockedHistoryRegistry {
 public:
  BlockedHistoryRegistry(const time::Clock& clock, crypto::RandomSource& random,
                         time::UtcOffsetAt offset = time::processUtcOffset);
  BlockedHistoryRegistry(const BlockedHistoryRegistry&) = delete;
  BlockedHistoryRegistry& operator=(const BlockedHistoryRegistry&) = delete;

  // A lease for the profile with a fresh generation and the next ticket. Errors: "DRAXO
  // blocked history scope unavailable" (the credential's key is unreadable), "DRAXO
  // blocked history generation unavailable" (no random bytes).
  runtime::Result<std::shared_ptr<BlockedHistoryLease>> prepare(const draxo::Profile& profile);
  // prepare() for a start of the verified profile of `envelope` and the start's history
  // ticket, the lease's context set to `context`. Errors, before prepare()'s: "DRAXO
  // blocked history start canceled" (of the cancelled kind: no context, or it ended), the
  // envelope's JSON error, "DRAXO blocked history verified payload unavailable" (payload
  // not Base64, or empty).
  runtime::Result<std::shared_ptr<BlockedHistoryLease>> prepareVerified(const draxo::Profile& profile,
                                                                        std::string_view envelope,
                                                                        std::string_view ticket,
                                                                        std::optional<runtime::CancelToken> context);
  // Makes the lease current: refused (false) unless it is this registry's, the most
  // recently prepared, not committed before, and its context (when set) has not ended. It
  // continues the current lease's log when that has the same profile scope, else starts
  // an empty one.
  bool commit(const std::shared_ptr<BlockedHistoryLease>& lease);

  // The live lease's events (the current lease, committed, its context live), or nothing.
  std::optional<std::string> liveJSON() const;
  // Empties the live lease's log; nothing without a live lease.
  void clearLive();

  // The snapshot reply for `lease`: supported, with its scope, generation and events, when
  // it is the live current lease; else the unsupported reply.
  std::string snapshotOf(const std::shared_ptr<BlockedHistoryLease>& lease) const;

  // For a binding that must not wait: the registry's lock when free at once, and whether a
  // lease is the live current one with a log (call with that lock held).
  std::unique_lock<std::mutex> tryLock() const { return std::unique_lock<std::mutex>(_mu, std::try_to_lock); }
  bool isCurrentLocked(const std::shared_ptr<BlockedHistoryLease>& lease) const;

 private:
  friend class BlockedHistoryLease;
  bool liveLocked(const BlockedHistoryLease& lease) const;

  const time::Clock& _clock;
  crypto::RandomSource& _random;
  const time::UtcOffsetAt _offset;
  mutable std::mutex _mu;
  std::uint64_t _prepared = 0;                   // under _mu
  std::shared_ptr<BlockedHistoryLease> _current;  // under _mu
};

// The registry of this library, created on first use on the system clock and the OS
// random source, never freed.
BlockedHistoryRegistry& splitBlockedHistory();

}  // namespace korvel::core::notice
