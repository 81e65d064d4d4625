#include "app/services/control/cli_records.h"

#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

void putOptional(json::Json& out, const char* key, const std::optional<std::string>& value) {
  if (value && !value->empty()) out[key] = *value;
}

json::Json orNull(const std::optional<std::string>& value) { return value ? json::Json(*value) : json::Json(); }

}  // namespace

json::Json CliStatus::toJson() const {
  json::Json out = json::Json::object();
  out["state"] = state;
  putOptional(out, "service", service);
  putOptional(out, "service_name", serviceName);
  putOptional(out, "protocol", protocol);
  putOptional(out, "endpoint", endpoint);
  putOptional(out, "location", location);
  if (state == "failed") putOptional(out, "last_error", lastError);
  if (state == "failed" || state == "disconnected") putOptional(out, "next_protocol", nextProtocol);
  out["signed_in"] = signedIn;
  putOptional(out, "email", email);
  return out;
}

json::Json CliAccount::toJson() const {
  json::Json out = json::Json::object();
  out["signed_in"] = signedIn;
  putOptional(out, "email", email);
  if (!store.empty()) out["store"] = store;
  return out;
}

json::Json CliService::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  putOptional(out, "name", name);
  putOptional(out, "location", location);
  putOptional(out, "host", host);
  putOptional(out, "expires", expires);
  if (!protocols.empty()) out["protocols"] = protocols;
  if (current) out["current"] = true;
  return out;
}

json::Json CliProtocolEntry::toJson() const {
  json::Json out = json::Json::object();
  out["name"] = name;
  out["title"] = title;
  out["available"] = available;
  putOptional(out, "reason", reason);
  putOptional(out, "engine", engine);
  return out;
}

json::Json CliDevice::toJson() const {
  auto iso = [](const std::optional<time::MicroTime>& at) { return at ? time::formatIso8601(*at) : std::string(); };
  json::Json out = json::Json::object();
  out["id"] = session.id;
  out["current"] = session.current;
  out["login_method"] = orNull(session.loginMethod);
  out["platform"] = orNull(session.platform);
  out["app_version"] = orNull(session.appVersion);
  out["install"] = orNull(session.install);
  out["device_name"] = orNull(session.deviceName);
  out["ip"] = orNull(session.ip);
  out["created_at"] = iso(session.createdAt);
  out["last_seen_at"] = iso(session.lastSeenAt);
  return out;
}

}  // namespace korvel::app
