/*
 * Answers a snapshot request by running the cheap format and ticket checks first, then the
 * tunnel's state, then the lease's, and finally handing over to the registry. Every refusal gives
 * the same reply, so the caller cannot tell which check failed.
 */
#include "native/draxo/notice/history/start_snapshot.h"

#include "lib/crypto/hex.h"
#include "native/draxo/notice/history/history_reply.h"

namespace korvel::core::notice {

namespace {

constexpr std::size_t kTicketDigits = 32;
constexpr std::size_t kPayloadDigestDigits = 64;

}  // namespace

std::string startHistorySnapshot(const BlockedHistoryRegistry& registry, const StartHistoryFacts& facts,
                                 std::string_view ticket, std::string_view payloadHash) {
  if (!crypto::isLowerHex(ticket, kTicketDigits) || !crypto::isLowerHex(payloadHash, kPayloadDigestDigits)) {
    return unsupportedHistoryReply();
  }
  if (!facts.used || facts.context.isDone() || ticket != facts.historyTicket) return unsupportedHistoryReply();
  const auto& tunnel = facts.tunnel;
  const auto& lease = facts.lease;
  if (!tunnel || !lease) return unsupportedHistoryReply();
  if (tunnel->context().isDone() || !tunnel->IsConnected() || !tunnel->CanReconnect()) {
    return unsupportedHistoryReply();
  }
  // context() takes and releases the registry's lock, so the lease may be superseded right after;
  // snapshotOf() checks again under its own lock.
  const std::optional<runtime::CancelToken> leaseContext = lease->context();
  if (!leaseContext || !leaseContext->sameToken(tunnel->context())) return unsupportedHistoryReply();
  if (ticket != lease->startTicket() || payloadHash != lease->payloadSHA()) return unsupportedHistoryReply();
  return registry.snapshotOf(lease);
}

}  // namespace korvel::core::notice
