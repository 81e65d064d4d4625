#pragma once

// SupportTickets: the app's client of the backend's support desk below "/support/tickets".
// It lists the signed-in account's tickets, sends a new message (filed by the backend as a
// new ticket or appended to an open one), replies to a ticket and marks one resolved; and it
// gives the client facts that travel with every message, request ids, the plain-text form
// of a message for the outside channels and the ticket number of a notification payload.
//
//   SupportListResult list = co_await SupportTickets::list();
//   SupportSendResult r = co_await SupportTickets::send(SupportCategory::billing, text, requestId,
//                                                       SupportSource::appSupport);
//   SupportTickets::ticketFromPayload("support_ticket: S123456") == "S123456"
//
// No state: every call captures the account when it starts and drops an answer that arrives
// for another one (it then ends failed). Nothing throws; nothing is logged here (the
// transport writes its own debug line).

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/services/support/support_request_kind.h"
#include "app/services/support/support_results.h"
#include "app/services/support/support_tickets_request.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SupportTickets {
 public:
  static constexpr std::string_view kPayloadPrefix = "support_ticket:";

  static toolkit::async::Task<SupportListResult> list();
  static toolkit::async::Task<SupportSendResult> send(SupportCategory category, std::string message,
                                                      std::string requestId, SupportSource source);
  static toolkit::async::Task<SupportSendResult> reply(std::string message, std::string number, std::string requestId);
  static toolkit::async::Task<SupportResolveOutcome> resolve(std::string number, SupportSource source);

  // platform, app_version, build and channel, in that order; app_version only with a
  // client version, build only when the version has a "+".
  static std::vector<std::pair<std::string, std::string>> clientFields();
  // A random version 4 UUID in lower case.
  static std::string newRequestId();
  // "<label>: <message trimmed>\n\nKorvelVPN <version> (windows, <install kind>)", the
  // version and install kind left out while unknown.
  static std::string fallbackText(std::string_view categoryLabel, std::string_view message);
  // The ticket number after "support_ticket:", trimmed, when it is one.
  static std::optional<std::string> ticketFromPayload(std::optional<std::string_view> payload);
  // The backend has no support desk here: 405, 501, 503, and 404 without an error code.
  static bool endpointMissing(int status, const std::optional<json::Json>& body);
  // "S" and 6 to 12 ASCII digits, nothing else.
  static bool isTicketNumber(std::string_view number);

  // The ticket number pattern, compiled once.
  static const std::regex& _number();
  // What each call reads from its answer.
  static SupportListResult _readList(const SupportTicketsAnswer& answer);
  static SupportSendResult _readSend(const SupportTicketsAnswer& answer);
  static SupportSendResult _readReply(const SupportTicketsAnswer& answer);
  static SupportResolveOutcome _readResolve(const SupportTicketsAnswer& answer);

  // One request for the account signed in when it starts; {0, none} when that account is
  // no longer current before or after it.
  static toolkit::async::Task<SupportTicketsAnswer> _ownedTransport(std::string method, std::string suffix,
                                                                    std::optional<json::Json> body);
};

}  // namespace korvel::app
