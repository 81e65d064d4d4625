#include "app/services/control/cli_records.h"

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
  json::Json out = json::Json::object();
  out["id"] = id;
  out["current"] = current;
  out["login_method"] = orNull(loginMethod);
  out["platform"] = orNull(platform);
  out["app_version"] = orNull(appVersion);
  out["install"] = orNull(install);
  out["device_name"] = orNull(deviceName);
  out["ip"] = orNull(ip);
  out["created_at"] = createdAt;
  out["last_seen_at"] = lastSeenAt;
  return out;
}

}  // namespace korvel::app
