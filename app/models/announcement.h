#pragma once

// Announcement: one item of the backend's announcements feed (news and offers for all users
// of a language), immutable. Unread while it has no read time.
//
//   std::optional<Announcement> a = Announcement::fromJson(item);
//   if (a && a->hasAction()) open(a->ctaUrl());
//   json::Json cached = a->copyWith({.readAt = now}).toJson();

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct AnnouncementChange {
  std::optional<time::MicroTime> readAt;
  std::optional<bool> dismissed;
};

class Announcement {
 public:
  // None unless the value is an object with an integer "id" and a text "title" that is not
  // empty after trimming. Texts that are not JSON strings read as ""; "kind" and
  // "importance" default to "news" and "normal"; "popup" and "dismissed" are set only by the
  // literal true; "published_at" that does not read as a time is `readTime` (none: now); "read_at" is
  // the read time when it is a non-empty text that reads as one.
  static std::optional<Announcement> fromJson(const json::Json& value,
                                              std::optional<time::MicroTime> readTime = std::nullopt);
  // The keys "id", "slug", "kind", "importance", "popup", "title", "body", "published_at",
  // "cta_label", "cta_url", "read_at" (null while unread), "dismissed"; UTC times with "Z".
  json::Json toJson() const;
  // An absent value keeps the current one (neither can be cleared this way).
  Announcement copyWith(const AnnouncementChange& change) const;

  std::int64_t id() const { return _id; }
  const std::string& slug() const { return _slug; }
  const std::string& kind() const { return _kind; }
  const std::string& importance() const { return _importance; }
  bool popup() const { return _popup; }
  const std::string& title() const { return _title; }
  const std::string& body() const { return _body; }
  time::MicroTime publishedAt() const { return _publishedAt; }
  const std::string& ctaLabel() const { return _ctaLabel; }
  const std::string& ctaUrl() const { return _ctaUrl; }
  const std::optional<time::MicroTime>& readAt() const { return _readAt; }
  bool dismissed() const { return _dismissed; }
  bool unread() const { return !_readAt; }

  friend bool operator==(const Announcement&, const Announcement&) = default;
  // Both the action's label and link are not blank.
  bool hasAction() const;

 private:
  std::int64_t _id = 0;
  std::string _slug;
  std::string _kind = "news";
  std::string _importance = "normal";
  bool _popup = false;
  std::string _title;
  std::string _body;
  time::MicroTime _publishedAt{};
  std::string _ctaLabel;
  std::string _ctaUrl;
  std::optional<time::MicroTime> _readAt;
  bool _dismissed = false;
};

}  // namespace korvel::app
