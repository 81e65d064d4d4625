#pragma once

// SupportRoutes: the support tickets of the test account, kept in the shared state.
//
//   GET  /support/tickets                 {"tickets": [ticket without messages, newest first]}
//   POST /support/tickets                 {subject, message[, category]} -> 201 the new ticket
//   GET  /support/tickets/{id}            the ticket with its messages; 404 "ticket_not_found"
//   POST /support/tickets/{id}/messages   {message} -> 201 the ticket with the new message
//
// A ticket: {"id", "subject", "category", "status": "open", "created_at", "messages":
// [{"id", "author": "user", "body", "created_at"}]}. Texts are what users typed: each is
// bounded (a subject kMaxSubjectChars, a message kMaxMessageBytes) and a longer or missing
// one is refused with 422 "validation_error"; none of them is ever written to a log.

#include <cstddef>
#include <optional>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class SupportRoutes final : public ServiceApiModule {
 public:
  static constexpr std::size_t kMaxSubjectChars = 200;
  static constexpr std::size_t kMaxMessageBytes = 16 * 1024;

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;
};

}  // namespace korvel::testing::backend
