#include "app/services/api/account_session.h"

#include "app/services/api/api_reply.h"
#include "app/utils/store_text.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

const json::Json* member(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The value as trimmed text; none when absent, null or blank.
std::optional<std::string> text(const json::Json& object, const char* key) {
  const json::Json* value = member(object, key);
  if (!value || value->is_null()) return std::nullopt;
  std::string out(text::trim(local_stores::textForm(*value)));
  if (out.empty()) return std::nullopt;
  return out;
}

std::int64_t idOf(const json::Json& object) {
  const json::Json* value = member(object, "id");
  if (!value) return 0;
  return api_reply::integerOf(*value).value_or(0);
}

std::optional<time::MicroTime> timeOf(const json::Json& object, const char* key) {
  const json::Json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return time::parseIso8601(std::string(text::trim(value->get<std::string>())));
}

}  // namespace

AccountSession AccountSession::fromJson(const json::Json& value) {
  AccountSession s;
  if (!value.is_object()) return s;
  s.id = idOf(value);
  const json::Json* current = member(value, "current");
  s.current = current && current->is_boolean() && current->get<bool>();
  s.loginMethod = text(value, "login_method");
  s.platform = text(value, "platform");
  s.appVersion = text(value, "app_version");
  s.install = text(value, "install");
  s.deviceName = text(value, "device_name");
  s.ip = text(value, "ip");
  s.createdAt = timeOf(value, "created_at");
  s.lastSeenAt = timeOf(value, "last_seen_at");
  return s;
}

}  // namespace korvel::app
