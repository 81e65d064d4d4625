/*
 * Recognises the word and prefix targets by plain, case-sensitive comparison; support tickets are
 * handed to SupportTickets, so that the ticket grammar is kept in one place.
 */
#include "app/services/notifications/targets/text_targets.h"

#include "app/services/support/support_tickets.h"
#include "lib/text/trim.h"

namespace korvel::app {

bool text_targets::isCheckoutPayload(std::string_view payload) {
  return payload == "catalog" || payload == "checkout" || payload.starts_with(kCheckoutPrefix);
}

std::optional<std::string> text_targets::announcementSlug(std::string_view payload) {
  if (!payload.starts_with(kAnnouncementPrefix)) return std::nullopt;
  const std::string_view slug = text::trim(payload.substr(kAnnouncementPrefix.size()));
  // Tested after trimming, so a slug that is returned is never empty.
  if (slug.empty()) return std::nullopt;
  return std::string(slug);
}

std::optional<std::string> text_targets::supportTicket(std::string_view payload) {
  return SupportTickets::ticketFromPayload(payload);
}

}  // namespace korvel::app
