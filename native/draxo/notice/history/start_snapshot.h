#pragma once

// The blocked-history snapshot a start operation answers: only to the caller that names
// the operation's ticket and the SHA-256 of the profile payload it started with, and only
// while the operation, its tunnel and the start's lease are all live.

#include "lib/runtime/cancel_token.h"
#include "native/draxo/notice/history/blocked_history.h"
#include "native/draxo/notice/history/started_tunnel.h"

#include <memory>
#include <string>
#include <string_view>

namespace korvel::core::notice {

// What the operation knows of its start, read under the operation's own lock.
struct StartHistoryFacts {
  bool used = false;                 // the start ran
  runtime::CancelToken context;      // the operation's; ended when it is cancelled
  std::string_view historyTicket;    // the ticket the operation took
  std::shared_ptr<StartedTunnel> tunnel;       // the committed start's tunnel, or none
  std::shared_ptr<BlockedHistoryLease> lease;  // its history lease, or none
};

// Supported (the lease's scope, generation and events) exactly when the ticket is 32 and
// the digest 64 lower-case hex digits, the operation was used and is live, the ticket is
// its own and the lease's, the tunnel is live, connected and may reconnect, the lease's
// context is the tunnel's, the digest is the lease's payload digest, and the lease is the
// registry's live current lease. Otherwise the unsupported reply. Call with the
// operation's lock held: it orders before the registry's, which this takes.
std::string startHistorySnapshot(const BlockedHistoryRegistry& registry, const StartHistoryFacts& facts,
                                 std::string_view ticket, std::string_view payloadHash);

}  // namespace korvel::core::notice
