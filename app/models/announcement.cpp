#include "app/models/announcement.h"

#include "lib/text/trim.h"
#include "lib/time/iso8601.h"
#include "lib/time/system_clock.h"

namespace korvel::app {

namespace {

std::string stringOf(const json::Json& value, const char* key) {
  auto it = value.find(key);
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool literalTrue(const json::Json& value, const char* key) {
  auto it = value.find(key);
  return it != value.end() && it->is_boolean() && it->get<bool>();
}

std::optional<time::MicroTime> timeOf(const json::Json& value, const char* key) {
  const std::string text = stringOf(value, key);
  return text.empty() ? std::nullopt : time::parseIso8601(text);
}

}  // namespace

std::optional<Announcement> Announcement::fromJson(const json::Json& value, std::optional<time::MicroTime> readTime) {
  if (!value.is_object()) return std::nullopt;
  auto id = value.find("id");
  if (id == value.end() || !id->is_number_integer()) return std::nullopt;
  auto title = value.find("title");
  if (title == value.end() || !title->is_string()) return std::nullopt;
  const std::string titleText(text::trim(title->get_ref<const std::string&>()));
  if (titleText.empty()) return std::nullopt;

  Announcement a;
  a._id = id->get<std::int64_t>();
  a._slug = stringOf(value, "slug");
  if (std::string kind = stringOf(value, "kind"); !kind.empty()) a._kind = std::move(kind);
  if (std::string importance = stringOf(value, "importance"); !importance.empty()) a._importance = std::move(importance);
  a._popup = literalTrue(value, "popup");
  a._title = titleText;
  a._body = stringOf(value, "body");
  if (std::optional<time::MicroTime> published = timeOf(value, "published_at")) {
    a._publishedAt = *published;
  } else {
    a._publishedAt = readTime ? *readTime
                              : std::chrono::time_point_cast<std::chrono::microseconds>(
                                    time::SystemClock::instance().wallNow());
  }
  a._ctaLabel = stringOf(value, "cta_label");
  a._ctaUrl = stringOf(value, "cta_url");
  a._readAt = timeOf(value, "read_at");
  a._dismissed = literalTrue(value, "dismissed");
  return a;
}

json::Json Announcement::toJson() const {
  return {{"id", _id},
          {"slug", _slug},
          {"kind", _kind},
          {"importance", _importance},
          {"popup", _popup},
          {"title", _title},
          {"body", _body},
          {"published_at", time::formatIso8601(_publishedAt)},
          {"cta_label", _ctaLabel},
          {"cta_url", _ctaUrl},
          {"read_at", _readAt ? json::Json(time::formatIso8601(*_readAt)) : json::Json()},
          {"dismissed", _dismissed}};
}

Announcement Announcement::copyWith(const AnnouncementChange& change) const {
  Announcement copy = *this;
  if (change.readAt) copy._readAt = change.readAt;
  if (change.dismissed) copy._dismissed = *change.dismissed;
  return copy;
}

bool Announcement::hasAction() const { return !text::isBlank(_ctaLabel) && !text::isBlank(_ctaUrl); }

}  // namespace korvel::app
