/*
 * Reads a notification from JSON and writes it back in a form fromJson accepts. An unusable id,
 * title or created_at rejects the whole value, while the other members fall back to empty or none.
 * copyWith leaves the original untouched and returns a copy with the read time set.
 */
#include "app/models/server_notification.h"

#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

// The member's text form; none when absent or null.
std::optional<std::string> textOf(const json::Json& value, const char* key) {
  auto it = value.find(key);
  if (it == value.end() || it->is_null()) return std::nullopt;
  return json::valueText(*it);
}

// Unreadable text gives none, just as an absent member does: for created_at that rejects the
// notification, for read_at it leaves it unread.
std::optional<time::MicroTime> dateOf(const json::Json& value, const char* key) {
  const std::optional<std::string> text = textOf(value, key);
  return text ? time::parseIso8601(*text) : std::nullopt;
}

}  // namespace

std::optional<ServerNotification> ServerNotification::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = value.find("id");
  // The id must be a JSON integer; the text "7" is refused here, although textOf would accept a
  // number for a text member.
  if (id == value.end() || !id->is_number_integer()) return std::nullopt;
  // The title is stored trimmed, unlike the body and the other texts, which stay as they came.
  const std::string title(text::trim(textOf(value, "title").value_or("")));
  if (title.empty()) return std::nullopt;
  const std::optional<time::MicroTime> created = dateOf(value, "created_at");
  if (!created) return std::nullopt;

  ServerNotification n;
  n._id = id->get<std::int64_t>();
  n._serviceId = textOf(value, "service_id");
  n._key = textOf(value, "key").value_or("");
  n._title = title;
  n._body = textOf(value, "body").value_or("");
  n._payload = textOf(value, "payload").value_or("");
  n._category = textOf(value, "category").value_or("");
  n._createdAt = *created;
  n._readAt = dateOf(value, "read_at");
  return n;
}

json::Json ServerNotification::toJson() const {
  // A null service_id survives the round trip, because textOf reads null as none.
  json::Json out{{"id", _id},
                 {"service_id", _serviceId ? json::Json(*_serviceId) : json::Json()},
                 {"key", _key},
                 {"title", _title},
                 {"body", _body},
                 {"payload", _payload},
                 {"category", _category},
                 {"created_at", time::formatIso8601(_createdAt)}};
  if (_readAt) out["read_at"] = time::formatIso8601(*_readAt);
  return out;
}

// An earlier read time is replaced, not kept.
ServerNotification ServerNotification::copyWith(time::MicroTime readAt) const {
  ServerNotification copy = *this;
  copy._readAt = readAt;
  return copy;
}

}  // namespace korvel::app
