/*
 * Turns the backend's loosely typed ticket JSON into values and derives the open flag, the status
 * and the conversation from them. Reading is tolerant: a member of the wrong type becomes an empty
 * or false value or its text form, and only a ticket without a usable number, or a reply with
 * nothing to show, is refused as a whole. The derived results are worked out from the stored
 * fields on each call, so nothing has to be called in a particular order once a ticket exists.
 */
#include "app/services/support/support_ticket.h"

#include <algorithm>
#include <numeric>

#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/text/trim.h"
#include "lib/time/local_time.h"

namespace korvel::app {

namespace {

// The member's text form; "" when absent or null.
std::string textForm(const json::Json& object, const char* key) {
  return json::memberTextForm(object, key).value_or("");
}

// A string member trimmed; "" for anything else.
std::string trimmedString(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr || !value->is_string()) return "";
  return std::string(text::trimUnicodeSpace(value->get_ref<const std::string&>()));
}

bool isTrue(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// The member when it is a list; an empty list for anything else.
const json::Json& listMember(const json::Json& object, const char* key) {
  // Static because a reference is returned: the fallback has to outlive the call while the loops
  // in SupportTicket::fromJson iterate over it.
  static const json::Json empty = json::Json::array();
  const json::Json* value = json::presentMember(object, key);
  return value != nullptr && value->is_array() ? *value : empty;
}

// An absent time becomes the default MicroTime, the value both maxima in status() start from, so
// an undated line never raises them.
time::MicroTime orEpoch(const std::optional<time::MicroTime>& t) { return t.value_or(time::MicroTime{}); }

}  // namespace

std::optional<time::MicroTime> supportTicketTime(const json::Json& object, const char* key) {
  const std::string text = textForm(object, key);
  if (text.empty()) return std::nullopt;
  return time::parseIso8601Local(text::trim(text));
}

std::optional<SupportReply> SupportReply::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  SupportReply reply;
  // An integer as it stands; anything else read from its text ("17" is 17), 0 when it does not.
  if (const json::Json* id = json::presentMember(value, "id")) {
    reply.id = json::lenientInteger(*id, json::RealNumbers::refused).value_or(0);
  }
  reply.text = trimmedString(value, "text");
  reply.createdAt = supportTicketTime(value, "created_at");
  reply.hasAttachment = isTrue(value, "has_attachment");
  // The text is already trimmed, so a reply of blanks counts as having none; the attachment flag
  // alone keeps it, with "" as text.
  if (reply.text.empty() && !reply.hasAttachment) return std::nullopt;
  return reply;
}

std::optional<SupportTicket> SupportTicket::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  SupportTicket t;
  t.number = trimmedString(value, "number");
  // A JSON number gives "" here, so {"number": 1234567} is refused, while a category of 7 below is
  // kept as "7".
  if (t.number.empty()) return std::nullopt;
  t.state = textForm(value, "state");
  t.closedReason = textForm(value, "closed_reason");
  t.category = textForm(value, "category");
  t.subject = textForm(value, "subject");
  t.createdAt = supportTicketTime(value, "created_at");
  t.overdue = isTrue(value, "overdue");
  for (const json::Json& entry : listMember(value, "replies")) {
    if (std::optional<SupportReply> reply = SupportReply::fromJson(entry)) t.replies.push_back(std::move(*reply));
  }
  for (const json::Json& entry : listMember(value, "messages")) {
    if (!entry.is_object()) continue;
    std::string text = trimmedString(entry, "text");
    if (text.empty()) continue;
    // Text and time are pushed together, after the blank check, so index i means the same message
    // in both vectors.
    t.messageTexts.push_back(std::move(text));
    t.messageTimes.push_back(supportTicketTime(entry, "created_at"));
  }
  t.rawStatus = textForm(value, "status");
  t.resolvedByCustomer = isTrue(value, "resolved_by_customer");
  t.previousNumber = trimmedString(value, "previous_number");
  t.canResolve = isTrue(value, "can_resolve");
  return t;
}

bool SupportTicket::isOpen() const { return text::trimUnicodeSpace(state) == "open"; }

SupportTicketStatus SupportTicket::status() const {
  // The word is compared untrimmed and wins over the state: "closed" with an open state is closed.
  // An unknown or absent word falls through to the derivation.
  if (rawStatus == "waiting_support") return SupportTicketStatus::waitingSupport;
  if (rawStatus == "answered") return SupportTicketStatus::answered;
  if (rawStatus == "resolved") return SupportTicketStatus::resolved;
  if (rawStatus == "closed") return SupportTicketStatus::closed;
  if (!isOpen()) return closedReason == "resolved" ? SupportTicketStatus::resolved : SupportTicketStatus::closed;
  if (replies.empty()) return SupportTicketStatus::waitingSupport;
  // Only the latest time of each side counts, so neither list has to be sorted. An undated reply
  // against a message of 10:00 gives waitingSupport; with no times at all both maxima are equal
  // and the strict < gives answered.
  time::MicroTime lastReply{};
  for (const SupportReply& reply : replies) lastReply = std::max(lastReply, orEpoch(reply.createdAt));
  time::MicroTime lastMessage{};
  for (const std::optional<time::MicroTime>& at : messageTimes) lastMessage = std::max(lastMessage, orEpoch(at));
  return lastReply < lastMessage ? SupportTicketStatus::waitingSupport : SupportTicketStatus::answered;
}

std::vector<SupportThreadEntry> SupportTicket::thread() const {
  std::vector<SupportThreadEntry> lines;
  for (std::size_t i = 0; i < messageTexts.size(); ++i) {
    lines.push_back({.fromSupport = false,
                     .text = messageTexts[i],
                     .createdAt = i < messageTimes.size() ? messageTimes[i] : std::nullopt,
                     .hasAttachment = false});
  }
  // Replies follow the messages, so their indexes are higher; the index tie-break below then puts
  // the customer first at equal times.
  for (const SupportReply& reply : replies) {
    lines.push_back(
        {.fromSupport = true, .text = reply.text, .createdAt = reply.createdAt, .hasAttachment = reply.hasAttachment});
  }
  // The comparison is not a strict weak order when some lines lack a time, which std::sort
  // may not be given. An insertion sort stays within bounds and ends for any comparison.
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  const auto before = [&lines](std::size_t a, std::size_t b) {
    const auto& ta = lines[a].createdAt;
    const auto& tb = lines[b].createdAt;
    if (ta && tb && *ta != *tb) return *ta < *tb;
    return a < b;
  };
  for (std::size_t i = 1; i < order.size(); ++i) {
    for (std::size_t j = i; j > 0 && before(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
  }
  std::vector<SupportThreadEntry> sorted;
  sorted.reserve(lines.size());
  // Each index stands in `order` once, so no line is moved from twice.
  for (std::size_t index : order) sorted.push_back(std::move(lines[index]));
  return sorted;
}

}  // namespace korvel::app
