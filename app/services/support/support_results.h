#pragma once

// What the support calls end in. None of them fails: a transport failure, a refusal and a
// malformed answer are outcomes.
//
//   SupportSendResult r = co_await SupportTickets::send(...);
//   if (r.outcome == SupportOutcome::sent) show(r.ticket->number, r.slaHours, r.email);

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/support/support_ticket.h"

namespace korvel::app {

// unavailable: the backend has no support desk at this address; rateLimited: status 429.
enum class SupportOutcome { sent, unavailable, rateLimited, failed };
// busy: the backend is still working on the ticket (409 "support_ticket_busy").
enum class SupportResolveOutcome { resolved, busy, unavailable, failed };

// The member's name, as the analytics events carry it.
constexpr std::string_view supportOutcomeName(SupportOutcome outcome) {
  switch (outcome) {
    case SupportOutcome::sent:
      return "sent";
    case SupportOutcome::unavailable:
      return "unavailable";
    case SupportOutcome::rateLimited:
      return "rateLimited";
    case SupportOutcome::failed:
      return "failed";
  }
  return "failed";
}
constexpr std::string_view supportResolveOutcomeName(SupportResolveOutcome outcome) {
  switch (outcome) {
    case SupportResolveOutcome::resolved:
      return "resolved";
    case SupportResolveOutcome::busy:
      return "busy";
    case SupportResolveOutcome::unavailable:
      return "unavailable";
    case SupportResolveOutcome::failed:
      return "failed";
  }
  return "failed";
}

struct SupportSendResult {
  SupportOutcome outcome = SupportOutcome::failed;
  // The ticket the message landed in.
  std::optional<SupportTicket> ticket;
  // The backend opened a new ticket (false: appended to an open one).
  bool created = true;
  // The promised answer time, at least 1.
  int slaHours = 24;
  // The account's masked e-mail address, to which answers also go; "" when none.
  std::string email;
  // A reply reopened its closed ticket.
  bool reopened = false;

  // The result of every outcome but sent.
  static SupportSendResult of(SupportOutcome outcome) { return {.outcome = outcome}; }
};

struct SupportListResult {
  SupportOutcome outcome = SupportOutcome::failed;
  // Newest first; empty unless sent.
  std::vector<SupportTicket> tickets;
};

}  // namespace korvel::app
