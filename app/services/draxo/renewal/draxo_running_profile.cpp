#include "app/services/draxo/renewal/draxo_running_profile.h"

#include "app/services/draxo/cache/draxo_cached_profile.h"
#include "app/services/preferences/preferences.h"
#include "lib/time/rfc3339.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

const json::Json* member(const json::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> credentialKeyId(const json::Json& payload) {
  const json::Json* credential = member(payload, "credential");
  const json::Json* keyId = credential ? member(*credential, "key_id") : nullptr;
  if (keyId == nullptr || !keyId->is_string()) return std::nullopt;
  return keyId->get<std::string>();
}

std::string runningProfileText(const std::string& serviceId, const json::Json& payload) {
  json::Json record = json::Json::object();
  record["service"] = serviceId;
  const std::optional<std::string> keyId = credentialKeyId(payload);
  record["key_id"] = keyId ? json::Json(*keyId) : json::Json(nullptr);
  const json::Json* expires = member(payload, "expires_at");
  record["expires_at"] = expires ? *expires : json::Json(nullptr);
  return record.dump();
}

std::optional<DraxoRunningProfile> readRunningProfile(std::string_view text) {
  const std::optional<json::Json> parsed = readBoundedJson(text, kMaxRunningProfileChars);
  if (!parsed) return std::nullopt;
  const json::Json& record = *parsed;
  const json::Json* service = member(record, "service");
  if (service == nullptr || !service->is_string()) return std::nullopt;
  DraxoRunningProfile profile{service->get<std::string>(), std::nullopt, std::nullopt};
  if (const json::Json* keyId = member(record, "key_id"); keyId && keyId->is_string()) {
    profile.keyId = keyId->get<std::string>();
  }
  if (const json::Json* expires = member(record, "expires_at"); expires && expires->is_string()) {
    profile.expiresAt = time::parseRfc3339(expires->get<std::string>());
  }
  return profile;
}

namespace {

toolkit::async::Task<> rememberTask(std::string serviceId, json::Json payload) {
  try {
    const toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await loading;
    const toolkit::async::Future<bool> written =
        prefs->setString(kRunningProfilePreference, runningProfileText(serviceId, payload));
    co_await written;
  } catch (...) {
    // The record only spares a renewal after a resume; the tunnel runs without it.
  }
}

toolkit::async::Task<std::optional<DraxoRunningProfile>> loadTask() {
  std::optional<std::string> text;
  try {
    const toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await loading;
    text = prefs->getString(kRunningProfilePreference);
  } catch (...) {
  }
  if (!text) co_return std::nullopt;
  co_return readRunningProfile(*text);
}

}  // namespace

toolkit::async::Future<void> rememberRunningProfile(std::string serviceId, json::Json payload) {
  return rememberTask(std::move(serviceId), std::move(payload)).future();
}

toolkit::async::Future<std::optional<DraxoRunningProfile>> loadRunningProfile() { return loadTask().future(); }

}  // namespace korvel::app
