#include "app/models/inbox_read_all_receipt.h"

#include <cstdint>

#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

bool unreadCount(const json::Json& value) {
  if (!value.is_number_integer()) return false;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= 2147483647u;
  const std::int64_t n = value.get<std::int64_t>();
  return n >= 0 && n <= 2147483647;
}

bool utcStamp(const json::Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() > 64) return false;
  if (!text.ends_with("Z") && !text.ends_with("+00:00")) return false;
  return time::parseIso8601(text).has_value();
}

const json::Json& member(const json::Json& object, const char* key) {
  static const json::Json absent;
  auto it = object.find(key);
  return it == object.end() ? absent : *it;
}

}  // namespace

std::optional<std::string> inboxThroughId(const json::Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty() || text.size() > 19) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  // Nineteen digits may still pass the largest signed 64-bit number: compare as text.
  if (text.size() == 19 && text > "9223372036854775807") return std::nullopt;
  return text;
}

std::optional<InboxReadAllReceipt> InboxReadAllReceipt::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const json::Json& version = member(value, "version");
  if (!version.is_number_integer() || version.get<std::int64_t>() != 1) return std::nullopt;
  if (!utcStamp(member(value, "read_at"))) return std::nullopt;
  std::optional<std::string> announcements = inboxThroughId(member(value, "announcement_through_id"));
  std::optional<std::string> notifications = inboxThroughId(member(value, "notification_through_id"));
  if (!announcements || !notifications) return std::nullopt;
  if (!unreadCount(member(value, "announcement_unread")) || !unreadCount(member(value, "notification_unread"))) {
    return std::nullopt;
  }
  InboxReadAllReceipt receipt;
  receipt._announcementThroughId = std::move(*announcements);
  receipt._notificationThroughId = std::move(*notifications);
  return receipt;
}

}  // namespace korvel::app
