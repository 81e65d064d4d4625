#include "app/services/draxo/renewal/draxo_running_profile.h"

#include "app/services/preferences/preferences.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/time/rfc3339.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

std::optional<std::string> credentialKeyId(const json::Json& payload) {
  const json::Json* credential = json::objectMember(payload, "credential");
  return credential ? json::textMember(*credential, "key_id") : std::nullopt;
}

std::string runningProfileText(const std::string& serviceId, const json::Json& payload) {
  json::Json record = json::Json::object();
  record["service"] = serviceId;
  const std::optional<std::string> keyId = credentialKeyId(payload);
  record["key_id"] = keyId ? json::Json(*keyId) : json::Json(nullptr);
  const json::Json* expires = json::presentMember(payload, "expires_at");
  record["expires_at"] = expires ? *expires : json::Json(nullptr);
  return record.dump();
}

std::optional<DraxoRunningProfile> readRunningProfile(std::string_view text) {
  const std::optional<json::Json> parsed = json::readBounded(text, kMaxRunningProfileChars);
  if (!parsed) return std::nullopt;
  const json::Json& record = *parsed;
  const std::optional<std::string> service = json::textMember(record, "service");
  if (!service) return std::nullopt;
  DraxoRunningProfile profile{*service, json::textMember(record, "key_id"), std::nullopt};
  if (const std::optional<std::string> expires = json::textMember(record, "expires_at")) {
    profile.expiresAt = time::parseRfc3339(*expires);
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
