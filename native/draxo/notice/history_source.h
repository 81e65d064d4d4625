#pragma once

// What a block notice reads of a tunnel start: the start operation takes the notice's
// command nonce as its blocked-history ticket before it starts, and later answers snapshots
// of the blocked-site history of the tunnel it started. The tunnel's start operation
// implements this over the live history (history/); UnsupportedHistory stands for an
// operation that has none.
//
//   auto op = std::make_shared<UnsupportedHistory>();
//   op->SetBlockedHistoryTicket(nonce);                 // true: taken
//   op->BlockedHistorySnapshot(nonce, payloadSha256);   // {"schema_version":1,"supported":false,...}

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace korvel::core::notice {

// The notice calls both operations while it holds its own lock, so an implementation takes
// only its own locks and never calls into a notice or waits for the owned operation.
class HistorySource {
 public:
  virtual ~HistorySource() = default;

  // Takes a ticket of 32 lower-case hex digits once, while the operation is unused; answers
  // whether it was taken (a second ticket, a malformed one or a used operation: false).
  virtual bool SetBlockedHistoryTicket(std::string_view ticket) = 0;

  // The history as a JSON object with "schema_version" 1, "supported", "profile_scope",
  // "generation" and "events". "supported" is true, with the live scope, generation and
  // events, only for the live history bound to this ticket and payload hash; otherwise it
  // is {"schema_version":1,"supported":false,"events":[]}.
  virtual std::string BlockedHistorySnapshot(std::string_view ticket, std::string_view payloadHash) = 0;
};

// The snapshot of an operation that has no live history.
std::string unsupportedHistorySnapshot();

// An operation without a blocked-site history: it keeps its ticket by the rule above and
// answers every snapshot with unsupportedHistorySnapshot().
class UnsupportedHistory final : public HistorySource {
 public:
  bool SetBlockedHistoryTicket(std::string_view ticket) override;
  std::string BlockedHistorySnapshot(std::string_view ticket, std::string_view payloadHash) override;

 private:
  std::mutex _mu;
  std::string _ticket;
};

}  // namespace korvel::core::notice
