#include "app/services/notifications/reminders/reminder_log.h"

#include "lib/text/trim.h"
#include "lib/time/iso8601.h"
#include "lib/time/local_time.h"

namespace korvel::app {

namespace {

// A member as text: a text as it is, any other value (a number) as its JSON form; absent
// or null: none.
std::optional<std::string> textOf(const json::Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (found->is_string()) return found->get<std::string>();
  return found->dump();
}

std::optional<time::WallTime> timeOf(const json::Json& object, std::string_view key) {
  const std::optional<std::string> text = textOf(object, key);
  if (!text || text->empty()) return std::nullopt;
  const std::optional<time::MicroTime> parsed = time::parseIso8601Local(*text);
  if (!parsed) return std::nullopt;
  return time::toWallTime(*parsed);
}

std::optional<ReminderCategory> categoryNamed(std::string_view name) {
  for (ReminderCategory c : {ReminderCategory::onboarding, ReminderCategory::checkout, ReminderCategory::renewal,
                             ReminderCategory::reengagement}) {
    if (reminderCategoryName(c) == name) return c;
  }
  return std::nullopt;
}

}  // namespace

LoggedReminder LoggedReminder::copyWith(std::optional<std::optional<time::WallTime>> newReadAt,
                                        std::optional<bool> newHidden) const {
  LoggedReminder copy = *this;
  if (newReadAt) copy.readAt = *newReadAt;
  if (newHidden) copy.hidden = *newHidden;
  return copy;
}

json::Json LoggedReminder::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["category"] = std::string(reminderCategoryName(category));
  out["title"] = title;
  out["body"] = body;
  out["payload"] = payload;
  out["fires_at"] = time::formatIso8601(firesAt);
  out["read_at"] = readAt ? json::Json(time::formatIso8601(*readAt)) : json::Json(nullptr);
  out["hidden"] = hidden;
  return out;
}

std::optional<LoggedReminder> LoggedReminder::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("id");
  if (id == value.end() || !id->is_number_integer()) return std::nullopt;
  const std::string title = textOf(value, "title").value_or("");
  if (text::trim(title).empty()) return std::nullopt;
  const std::optional<time::WallTime> firesAt = timeOf(value, "fires_at");
  if (!firesAt) return std::nullopt;
  LoggedReminder entry;
  entry.id = id->get<std::int64_t>();
  entry.category = categoryNamed(textOf(value, "category").value_or("")).value_or(ReminderCategory::renewal);
  entry.title = title;
  entry.body = textOf(value, "body").value_or("");
  entry.payload = textOf(value, "payload").value_or("home");
  entry.firesAt = *firesAt;
  entry.readAt = timeOf(value, "read_at");
  const auto hidden = value.find("hidden");
  entry.hidden = hidden != value.end() && hidden->is_boolean() && hidden->get<bool>();
  return entry;
}

}  // namespace korvel::app
