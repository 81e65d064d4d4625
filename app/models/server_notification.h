#pragma once

// ServerNotification: one message the backend addressed to the account (about its
// services), immutable. Unread while it has no read time. Every scalar reads as its text
// (a numeric "key" becomes its decimal text); key, payload and category are opaque texts for
// the notification targets and the inbox filters.
//
//   std::optional<ServerNotification> n = ServerNotification::fromJson(item);
//   if (n && n->unread()) ...
//   json::Json cached = n->copyWith(readNow).toJson();

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

class ServerNotification {
 public:
  // None unless the value is an object with an integer "id", a "title" whose trimmed text
  // form is not empty and a "created_at" whose text reads as a date and time. "read_at" is
  // the read time when its text reads as one.
  static std::optional<ServerNotification> fromJson(const json::Json& value);
  // "id", "service_id" (null when none), "key", "title", "body", "payload", "category",
  // "created_at" and, only when read, "read_at" (UTC ISO 8601); fromJson reads it back.
  json::Json toJson() const;
  ServerNotification copyWith(time::MicroTime readAt) const;

  std::int64_t id() const { return _id; }
  const std::optional<std::string>& serviceId() const { return _serviceId; }
  const std::string& key() const { return _key; }
  const std::string& title() const { return _title; }
  const std::string& body() const { return _body; }
  const std::string& payload() const { return _payload; }
  const std::string& category() const { return _category; }
  time::MicroTime createdAt() const { return _createdAt; }
  const std::optional<time::MicroTime>& readAt() const { return _readAt; }
  bool unread() const { return !_readAt; }

  friend bool operator==(const ServerNotification&, const ServerNotification&) = default;

 private:
  std::int64_t _id = 0;
  std::optional<std::string> _serviceId;
  std::string _key;
  std::string _title;
  std::string _body;
  std::string _payload;
  std::string _category;
  time::MicroTime _createdAt{};
  std::optional<time::MicroTime> _readAt;
};

}  // namespace korvel::app
