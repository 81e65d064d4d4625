#pragma once

// SupportTicket: one support ticket of the signed-in account as the backend lists it, with
// the customer's messages and the support team's replies (SupportReply), and what the
// support screen derives from it: whether it is open, the status shown and the
// conversation in time order.
//
//   std::optional<SupportTicket> t = SupportTicket::fromJson(entry);   // none: refused
//   if (t && t->isOpen() && t->status() == SupportTicketStatus::answered) ...
//   for (const SupportThreadEntry& line : t->thread()) ...
//
// Times are ISO 8601 texts read as local time when they carry no zone; one that is absent
// or does not read is none. Values are immutable once built.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

enum class SupportTicketStatus { waitingSupport, answered, resolved, closed };

struct SupportReply {
  std::int64_t id = 0;
  std::string text;
  std::optional<time::MicroTime> createdAt;
  bool hasAttachment = false;

  // None for anything but an object, and for a reply with neither text nor attachment.
  static std::optional<SupportReply> fromJson(const json::Json& value);
};

// One line of a ticket's conversation.
struct SupportThreadEntry {
  bool fromSupport = false;
  std::string text;
  std::optional<time::MicroTime> createdAt;
  bool hasAttachment = false;
};

struct SupportTicket {
  std::string number;
  std::string state;
  std::string closedReason;
  std::string category;
  std::string subject;
  std::optional<time::MicroTime> createdAt;
  bool overdue = false;
  std::vector<SupportReply> replies;
  std::vector<std::string> messageTexts;
  // One per entry of messageTexts.
  std::vector<std::optional<time::MicroTime>> messageTimes;
  std::string rawStatus;
  bool resolvedByCustomer = false;
  // The earlier ticket this one continues; "" when none.
  std::string previousNumber;
  bool canResolve = false;

  // None for anything but an object and for an object without a non-blank text `number`.
  static std::optional<SupportTicket> fromJson(const json::Json& value);

  // `state`, trimmed, is "open".
  bool isOpen() const;
  // The backend's status word when it is one of the four, else derived from the state and
  // who wrote last (an answer at the same time as the customer's message counts as answered).
  SupportTicketStatus status() const;
  // The customer's messages and the replies in time order; lines without a time, or with
  // equal times, keep the order customer messages first, then replies.
  std::vector<SupportThreadEntry> thread() const;
};

// An ISO 8601 time of a ticket: local when it has no zone; none for a text that does not
// read.
std::optional<time::MicroTime> supportTicketTime(const json::Json& object, const char* key);

}  // namespace korvel::app
