#include "native/draxo/notice/history_source.h"

#include "native/draxo/notice/history/history_reply.h"
#include "native/draxo/notice/notice_text.h"

namespace korvel::core::notice {

std::string unsupportedHistorySnapshot() { return unsupportedHistoryReply(); }

bool UnsupportedHistory::SetBlockedHistoryTicket(std::string_view ticket) {
  if (!isLowerHex(ticket, 32)) return false;
  std::lock_guard lock(_mu);
  if (!_ticket.empty()) return false;
  _ticket = std::string(ticket);
  return true;
}

std::string UnsupportedHistory::BlockedHistorySnapshot(std::string_view, std::string_view) {
  return unsupportedHistorySnapshot();
}

}  // namespace korvel::core::notice
