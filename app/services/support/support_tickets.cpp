/*
 * Each request is built here as JSON, sent through _ownedTransport and handed to a _read function
 * that needs no network, so the reading can be exercised alone. _ownedTransport ties the request
 * to the account captured at its start and replaces an outdated answer by the empty one, which the
 * readers report as failed. Sending and replying share one reader, sendResultOf, and differ in the
 * e-mail keys and the reopened flag. The client facts and the plain text are built from what
 * ClientIdentity holds at the time of the call.
 */
#include "app/services/support/support_tickets.h"

#include <algorithm>

#include "app/services/api/client_identity.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/crypto/uuid.h"
#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

using toolkit::async::Task;

constexpr int kDefaultSlaHours = 24;

std::string trimmed(std::string_view text) { return std::string(text::trimUnicodeSpace(text)); }

// `data` of the envelope when it is an object.
const json::Json* dataOf(const std::optional<json::Json>& body) {
  if (!body) return nullptr;
  const json::Json* data = json::presentMember(*body, "data");
  return data != nullptr && data->is_object() ? data : nullptr;
}

json::Json clientObject() {
  json::Json client = json::Json::object();
  for (auto& [key, value] : SupportTickets::clientFields()) client[key] = value;
  return client;
}

// The text form of a member; none when absent or null.
std::optional<std::string> textOf(const json::Json* object, const char* key) {
  return object == nullptr ? std::nullopt : json::memberTextForm(*object, key);
}

// Which keys of `data` may hold the masked e-mail. maskedOrLegacy, used for send, falls back to
// email_masked; maskedOnly, used for reply, does not, and it also switches on the reading of
// `reopened`.
enum class EmailKeys { maskedOrLegacy, maskedOnly };

// Steps shared by sending and replying, from the answer on.
SupportSendResult sendResultOf(const SupportTicketsAnswer& answer, EmailKeys emailKeys) {
  // Availability and the rate limit are judged by status before the ticket is looked at, so a 429
  // or 503 is reported as such even when its body carries a ticket.
  if (SupportTickets::endpointMissing(answer.status, answer.body))
    return SupportSendResult::of(SupportOutcome::unavailable);
  if (answer.status == 429) return SupportSendResult::of(SupportOutcome::rateLimited);
  const json::Json* data = dataOf(answer.body);
  const json::Json* ticketObject = data == nullptr ? nullptr : json::presentMember(*data, "ticket");
  std::optional<SupportTicket> ticket = ticketObject == nullptr ? std::nullopt : SupportTicket::fromJson(*ticketObject);
  // Any 2xx will do, 201 included, but only with a readable ticket. Past this line data and
  // ticketObject are not null, because the ticket could only be built from them; the dereferences
  // below rely on that.
  if (answer.status < 200 || answer.status > 299 || !ticket) return SupportSendResult::of(SupportOutcome::failed);

  SupportSendResult result{.outcome = SupportOutcome::sent, .ticket = std::move(ticket)};
  const json::Json* sla = json::presentMember(*ticketObject, "sla_hours");
  // Only a JSON integer of at least 1 replaces the default: 12.5, "36", 0 and -3 leave it alone.
  // The cap keeps the narrowing to int in range, so 5,000,000,000 becomes 1,000,000.
  if (sla != nullptr && sla->is_number_integer()) {
    const std::optional<std::int64_t> hours = json::lenientInteger(*sla, json::RealNumbers::refused);
    if (hours && *hours >= 1) result.slaHours = static_cast<int>(std::min<std::int64_t>(*hours, 1'000'000));
  }
  const json::Json* created = json::anyMember(*ticketObject, "created");
  // True unless the backend sends the JSON value false; an absent member, null or the text "false"
  // leaves it true.
  result.created = !(created != nullptr && created->is_boolean() && !created->get<bool>());
  std::optional<std::string> email = textOf(data, "masked_email");
  if (!email && emailKeys == EmailKeys::maskedOrLegacy) email = textOf(data, "email_masked");
  result.email = email.value_or("");
  if (emailKeys == EmailKeys::maskedOnly) {
    const json::Json* reopened = json::presentMember(*data, "reopened");
    result.reopened = reopened != nullptr && reopened->is_boolean() && reopened->get<bool>();
  }
  return result;
}

}  // namespace

const std::regex& SupportTickets::_number() {
  // Built on first use; the language runs this initialisation once even when several threads
  // arrive together.
  static const std::regex pattern("^S[0-9]{6,12}$");
  return pattern;
}

bool SupportTickets::isTicketNumber(std::string_view number) {
  return std::regex_match(number.begin(), number.end(), _number());
}

// The arguments are values, not references: they must survive the suspension, while a caller's
// temporary such as "/" + number + "/reply" is gone after its own statement.
Task<SupportTicketsAnswer> SupportTickets::_ownedTransport(std::string method, std::string suffix,
                                                           std::optional<json::Json> body) {
  // Captured once and passed on both as accountScope and as the isCurrent test, so the transport
  // and the two checks here judge by the same account.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  if (!scope.isCurrent()) co_return SupportTicketsAnswer{};
  SupportTicketsRequestArgs args{.body = std::move(body),
                                 .method = std::move(method),
                                 .suffix = std::move(suffix),
                                 .accountScope = scope,
                                 .isCurrent = scope.currencyTest()};
  Task<SupportTicketsAnswer> sending = supportTicketsRequest(std::move(args));
  SupportTicketsAnswer answer = co_await sending;
  // The account can change while the request is under way. Without this second check the tickets
  // of the previous account could be handed to the next one.
  if (!scope.isCurrent()) co_return SupportTicketsAnswer{};
  co_return answer;
}

bool SupportTickets::endpointMissing(int status, const std::optional<json::Json>& body) {
  if (status == 405 || status == 501 || status == 503) return true;
  if (status != 404) return false;
  // With a body of {"status": "error"} or the text "Not Found" a 404 means no desk; with
  // {"error_code": "nope"} the desk has answered, and the call ends failed instead of unavailable.
  return !(body && body->is_object() && json::presentMember(*body, "error_code") != nullptr);
}

Task<SupportListResult> SupportTickets::list() {
  Task<SupportTicketsAnswer> asking = _ownedTransport("GET", "", std::nullopt);
  const SupportTicketsAnswer answer = co_await asking;
  co_return _readList(answer);
}

SupportListResult SupportTickets::_readList(const SupportTicketsAnswer& answer) {
  if (endpointMissing(answer.status, answer.body)) return SupportListResult{.outcome = SupportOutcome::unavailable};
  const json::Json* data = dataOf(answer.body);
  const json::Json* entries = data == nullptr ? nullptr : json::presentMember(*data, "tickets");
  // Stricter than sending: 200 alone is accepted, and a 429 has no outcome of its own here but
  // ends failed. An empty `tickets` list is still a success with no tickets.
  if (answer.status != 200 || entries == nullptr || !entries->is_array()) return SupportListResult{};
  SupportListResult result{.outcome = SupportOutcome::sent};
  for (const json::Json& entry : *entries) {
    if (std::optional<SupportTicket> ticket = SupportTicket::fromJson(entry))
      result.tickets.push_back(std::move(*ticket));
  }
  // Newest first. An undated ticket compares as the default time and so lands behind one of 2026,
  // and the stable sort keeps the backend's order among tickets of equal time.
  std::stable_sort(result.tickets.begin(), result.tickets.end(), [](const SupportTicket& a, const SupportTicket& b) {
    return a.createdAt.value_or(time::MicroTime{}) > b.createdAt.value_or(time::MicroTime{});
  });
  return result;
}

Task<SupportSendResult> SupportTickets::send(SupportCategory category, std::string message, std::string requestId,
                                             SupportSource source) {
  // The request id is the caller's and is not made here, so a repeated attempt can carry the id of
  // the first one.
  json::Json body{{"request_id", std::move(requestId)},
                  {"source", std::string(supportSourceWireName(source))},
                  {"category", std::string(supportCategoryWireName(category))},
                  {"message", trimmed(message)},
                  {"client", clientObject()}};
  Task<SupportTicketsAnswer> sending = _ownedTransport("POST", "", std::move(body));
  const SupportTicketsAnswer answer = co_await sending;
  co_return _readSend(answer);
}

SupportSendResult SupportTickets::_readSend(const SupportTicketsAnswer& answer) {
  return sendResultOf(answer, EmailKeys::maskedOrLegacy);
}

Task<SupportSendResult> SupportTickets::reply(std::string message, std::string number, std::string requestId) {
  // The number becomes part of the path, so it is checked before anything is sent: "S12/close"
  // ends failed without a request.
  if (!isTicketNumber(number)) co_return SupportSendResult::of(SupportOutcome::failed);
  json::Json body{{"request_id", std::move(requestId)}, {"message", trimmed(message)}, {"client", clientObject()}};
  Task<SupportTicketsAnswer> sending = _ownedTransport("POST", "/" + number + "/reply", std::move(body));
  const SupportTicketsAnswer answer = co_await sending;
  co_return _readReply(answer);
}

SupportSendResult SupportTickets::_readReply(const SupportTicketsAnswer& answer) {
  return sendResultOf(answer, EmailKeys::maskedOnly);
}

Task<SupportResolveOutcome> SupportTickets::resolve(std::string number, SupportSource source) {
  // A malformed number ends failed without a request, as in reply. The body holds the source
  // alone, with neither a request id nor the client facts.
  if (!isTicketNumber(number)) co_return SupportResolveOutcome::failed;
  json::Json body{{"source", std::string(supportSourceWireName(source))}};
  Task<SupportTicketsAnswer> sending = _ownedTransport("POST", "/" + number + "/resolve", std::move(body));
  const SupportTicketsAnswer answer = co_await sending;
  co_return _readResolve(answer);
}

SupportResolveOutcome SupportTickets::_readResolve(const SupportTicketsAnswer& answer) {
  // The code stands at the top of the body, not inside `data`; a body that is text or absent gives
  // "".
  const std::string errorCode =
      answer.body && answer.body->is_object() ? json::memberTextForm(*answer.body, "error_code").value_or("") : "";
  if (answer.status == 409 && errorCode == "support_ticket_busy") return SupportResolveOutcome::busy;
  if (endpointMissing(answer.status, answer.body)) return SupportResolveOutcome::unavailable;
  const json::Json* data = dataOf(answer.body);
  const json::Json* ticket = data == nullptr ? nullptr : json::presentMember(*data, "ticket");
  // The returned state decides: a 200 whose ticket is still "open" is failed, and so is a 201 with
  // a closed one. The member is read directly and not through SupportTicket, so a ticket without a
  // number counts too.
  if (answer.status == 200 && ticket != nullptr && ticket->is_object() &&
      json::memberTextForm(*ticket, "state") == std::optional<std::string>("closed")) {
    return SupportResolveOutcome::resolved;
  }
  return SupportResolveOutcome::failed;
}

std::vector<std::pair<std::string, std::string>> SupportTickets::clientFields() {
  std::vector<std::pair<std::string, std::string>> fields;
  // The desktop app is the Windows client.
  fields.emplace_back("platform", "windows");
  const std::string& version = ClientIdentity::version();
  const std::size_t plus = version.find('+');
  // Without a plus the position is npos and substr takes the whole text, so "2.3.0" needs no case
  // of its own. "2.3.0+41" gives app_version "2.3.0" and build "41".
  if (!version.empty()) fields.emplace_back("app_version", version.substr(0, plus));
  if (plus != std::string::npos) fields.emplace_back("build", version.substr(plus + 1));
  const std::string& kind = ClientIdentity::installKind();
  // Stays "direct" for an unknown install kind and for any kind not named below, such as "setup".
  // Both App Store spellings are sent as app_store.
  std::string channel = "direct";
  if (kind == "appstore" || kind == "app_store") {
    channel = "app_store";
  } else if (kind == "play" || kind == "testflight") {
    channel = kind;
  }
  fields.emplace_back("channel", std::move(channel));
  return fields;
}

std::string SupportTickets::newRequestId() { return crypto::uuidV4(); }

std::string SupportTickets::fallbackText(std::string_view categoryLabel, std::string_view message) {
  std::string text = std::string(categoryLabel) + ": " + trimmed(message) + "\n\nKorvelVPN";
  // The version goes in whole here, build part included, unlike in clientFields: "KorvelVPN
  // 2.3.0+41 (windows, setup)".
  const std::string& version = ClientIdentity::version();
  if (!version.empty()) text += " " + version;
  text += " (windows";
  const std::string& kind = ClientIdentity::installKind();
  if (!kind.empty()) text += ", " + kind;
  text += ")";
  return text;
}

std::optional<std::string> SupportTickets::ticketFromPayload(std::optional<std::string_view> payload) {
  // The prefix must open the payload, so " support_ticket:S123456" gives none; blanks are trimmed
  // only behind it.
  if (!payload || !payload->starts_with(kPayloadPrefix)) return std::nullopt;
  std::string number = trimmed(payload->substr(kPayloadPrefix.size()));
  if (!isTicketNumber(number)) return std::nullopt;
  return number;
}

}  // namespace korvel::app
