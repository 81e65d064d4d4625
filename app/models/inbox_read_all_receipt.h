#pragma once

// InboxReadAllReceipt: the backend's confirmation that it marked the whole inbox read. It
// exists only for a reply that passes every check; callers use its presence alone.
//
//   if (InboxReadAllReceipt::fromJson(data)) ...   // the server agrees: everything is read
//
// Checks of the reply's "data" object: "version" the integer 1; "read_at" a text of at most
// 64 characters ending in "Z" or "+00:00" that reads as a date and time; the two
// "..._through_id" texts of a decimal number without sign or leading zeros of at most 19
// digits and at most 9223372036854775807 (kept as text); the two "..._unread" integers from
// 0 to 2147483647.

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class InboxReadAllReceipt {
 public:
  static std::optional<InboxReadAllReceipt> fromJson(const json::Json& value);

  const std::string& announcementThroughId() const { return _announcementThroughId; }
  const std::string& notificationThroughId() const { return _notificationThroughId; }

 private:
  std::string _announcementThroughId;
  std::string _notificationThroughId;
};

// The id text when `value` is one (see above); none otherwise.
std::optional<std::string> inboxThroughId(const json::Json& value);

}  // namespace korvel::app
