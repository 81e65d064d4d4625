#pragma once

// SupportRoutes: the support desk of the test account, kept in the shared state.
//
//   GET  /support/tickets                   {"tickets": [ticket, newest first]}
//   POST /support/tickets                   {request_id, source, category, message, client}
//        -> 201 {"ticket": ticket + {"sla_hours", "created": true}, "masked_email"} for a new
//           ticket, 200 with "created": false when an open ticket took the message
//   POST /support/tickets/{number}/reply    {request_id, message, client}
//        -> 200 {"ticket": ..., "masked_email", "reopened"}; a reply to a closed ticket
//           reopens it
//   POST /support/tickets/{number}/resolve  {source} -> 200 {"ticket": the closed ticket};
//           409 "support_ticket_closed" for one already closed
//
// A ticket: {"number": "S" and seven digits, "state": "open" | "closed", "closed_reason",
// "category", "subject", "created_at", "overdue", "status", "resolved_by_customer",
// "previous_number", "can_resolve", "messages": [{"text", "created_at"}], "replies": [{"id",
// "text", "created_at", "has_attachment"}]}. A message sent again with its request id lands
// once: the answer repeats the first one. Messages are bounded (kMaxMessageChars, at least
// kMinMessageChars after trimming) and a longer, shorter or missing one is refused with 422
// "validation_error"; an unknown ticket is 404 "support_ticket_not_found". Texts users typed
// are never written to a log.
//
// Tests act as the support team with addSupportReply, make resolves answer 409
// "support_ticket_busy" with setResolveBusy, and keep a resolved ticket listed as open for
// a number of list answers with setResolveLag (the desk's own delay).

#include <cstddef>
#include <optional>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class SupportRoutes final : public ServiceApiModule {
 public:
  static constexpr std::size_t kMaxMessageChars = 4000;
  static constexpr std::size_t kMinMessageChars = 3;
  static constexpr const char* kMaskedEmail = "t***@korvel.test";

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // A ticket as the list shows it (the test's view); none for an unknown number.
  static std::optional<json::Json> ticket(ServiceApiState& state, const std::string& number);
  // Adds a ticket as stored (number, state and the rest as the list gives them), for tickets
  // a test sets up directly.
  static void seedTicket(ServiceApiState& state, json::Json ticket);
  // An answer of the support team to the ticket; false for an unknown number.
  static bool addSupportReply(ServiceApiState& state, const std::string& number, const std::string& text,
                              bool attachment = false);
  static void setResolveBusy(ServiceApiState& state, bool busy);
  // The next `answers` list answers still show a ticket resolved meanwhile as open.
  static void setResolveLag(ServiceApiState& state, int answers);
};

}  // namespace korvel::testing::backend
