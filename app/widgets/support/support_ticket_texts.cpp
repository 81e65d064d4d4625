/*
 * Turns a support ticket, a moment or a send result into what the card shows: translation keys
 * with their arguments, a colour, or a formatted time. The functions keep no state. The look and
 * the hint both start from ticket.status(), so they describe the same status.
 */
#include "app/widgets/support/support_ticket_texts.h"

#include <cstdio>

#include "lib/time/civil_time.h"
#include "lib/time/local_time.h"

namespace korvel::app {

SupportStatusLook supportStatusLook(const SupportTicket& ticket) {
  switch (ticket.status()) {
    case SupportTicketStatus::waitingSupport:
      if (ticket.overdue) return {"support_status_overdue", kSupportAmber};
      return {"support_status_waiting", kSupportBlue};
    case SupportTicketStatus::answered:
      return {"support_status_answered", kSupportViolet};
    case SupportTicketStatus::resolved:
      return {"support_status_resolved", kSupportGreen};
    case SupportTicketStatus::closed:
      return {"support_status_closed", kSupportGrey};
  }
  // Reached only if status() yields a value outside the enumerators; such a ticket looks closed.
  return {"support_status_closed", kSupportGrey};
}

std::string supportCardTime(time::MicroTime at) {
  const std::optional<time::WallTime> wall = time::toWallTime(at);
  if (!wall) return "";
  const time::CivilTime c = time::localCivil(*wall, time::processUtcOffset);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", c.day, c.month, c.year, c.hour, c.minute);
  return text;
}

SupportText supportReplyLine(const SupportSendResult& result, const std::string& repliedTo) {
  const std::string number = result.ticket ? result.ticket->number : "";
  // The number decides before the flags: for a reply to S1234567 that landed in S7654321, reopened
  // is not looked at and created picks the line.
  if (number == repliedTo) {
    if (result.reopened) return {"support_reply_reopened", {{"number", number}}};
    return {"support_reply_sent", {}};
  }
  if (result.created) return {"support_reply_sent_new", {{"number", number}}};
  return {"support_appended", {{"number", number}, {"hours", std::to_string(result.slaHours)}}};
}

std::optional<std::string> supportStatusHintKey(const SupportTicket& ticket) {
  const SupportTicketStatus status = ticket.status();
  // An answered ticket that is closed or may not be resolved gets no hint.
  if (status == SupportTicketStatus::answered && ticket.isOpen() && ticket.canResolve) return "support_answered_hint";
  if (status == SupportTicketStatus::resolved) {
    return ticket.resolvedByCustomer ? "support_resolved_by_you" : "support_resolved_by_support";
  }
  return std::nullopt;
}

}  // namespace korvel::app
