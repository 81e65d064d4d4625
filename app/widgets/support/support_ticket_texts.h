#pragma once

// What a support ticket card says about its ticket and about a reply: the status text key
// and colour, times in the card's form, and the line that tells where a sent reply landed.
//
//   supportStatusLook(ticket) == {"support_status_answered", Color{0xFFB79CFF}}
//   supportCardTime(t) == "05.03.2026 14:07"       // local time
//   supportReplyLine(result, "S1234567") == {"support_reply_sent", {}}

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/support/support_results.h"
#include "app/services/support/support_ticket.h"
#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app {

// A translation key with its named arguments.
struct SupportText {
  std::string key;
  std::vector<std::pair<std::string, std::string>> args;
  bool operator==(const SupportText&) const = default;
};

struct SupportStatusLook {
  std::string key;
  toolkit::ui::Color color;
};

inline constexpr toolkit::ui::Color kSupportBlue{0xFF789BDD};
inline constexpr toolkit::ui::Color kSupportAmber{0xFFF2B866};
inline constexpr toolkit::ui::Color kSupportViolet{0xFFB79CFF};
inline constexpr toolkit::ui::Color kSupportGreen{0xFF6FD3A5};
inline constexpr toolkit::ui::Color kSupportGrey{0xFF9AB0D6};

SupportStatusLook supportStatusLook(const SupportTicket& ticket);

// "dd.MM.yyyy HH:mm" in the device's local time.
std::string supportCardTime(time::MicroTime at);

// The line of a sent reply to the ticket `repliedTo`: the same ticket (reopened or not),
// or another one (a new ticket, or one that was open and took it).
SupportText supportReplyLine(const SupportSendResult& result, const std::string& repliedTo);

// The hint under a ticket's conversation; none when its status needs none.
std::optional<std::string> supportStatusHintKey(const SupportTicket& ticket);

}  // namespace korvel::app
