#pragma once

// The targets a payload names by a word or a prefix and that open a page or a text:
//   "catalog", "checkout", "checkout:" + anything  the text with a checkout action;
//   "announcement:" + slug                         an announcement (the slug trimmed);
//   "support_ticket:" + ticket                     support, for a ticket "S" and 6 to 12
//                                                  digits (trimmed);
//   "login_approval:" + code                       a sign-in to approve (the code is the
//                                                  device links' business).
// Every other text ("home" among them) shows only its text.

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app::text_targets {

inline constexpr std::string_view kAnnouncementPrefix = "announcement:";
inline constexpr std::string_view kSupportTicketPrefix = "support_ticket:";
inline constexpr std::string_view kLoginApprovalPrefix = "login_approval:";
inline constexpr std::string_view kCheckoutPrefix = "checkout:";

// "catalog", "checkout" or "checkout:" followed by anything.
bool isCheckoutPayload(std::string_view payload);
// The trimmed rest after "announcement:" when it is not empty.
std::optional<std::string> announcementSlug(std::string_view payload);
// The ticket of "support_ticket:" and, trimmed, "S" followed by 6 to 12 ASCII digits
// (SupportTickets::ticketFromPayload).
std::optional<std::string> supportTicket(std::string_view payload);

}  // namespace korvel::app::text_targets
