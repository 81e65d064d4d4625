#include "app/services/local_stores/purchased_service_intent.h"

#include <chrono>

#include "app/services/local_stores/local_store_context.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/store_text.h"
#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app {
namespace {

constexpr auto kLifetime = std::chrono::hours(72);

}  // namespace

PurchasedServiceIntent& PurchasedServiceIntent::instance() {
  static auto* intent = new PurchasedServiceIntent();
  return *intent;
}

toolkit::async::Future<void> PurchasedServiceIntent::remember(std::string serviceId, std::string owner) {
  std::string id(text::trim(serviceId));
  if (id.empty()) return toolkit::async::makeReadyFuture();
  // A load still reading finds this fresher intent and keeps it.
  _loaded = true;
  const time::WallTime now = LocalStoreContext::get().wallNow();
  _serviceId = id;
  _owner = owner;
  _at = now;
  notifyListeners();
  json::Json record{{"service_id", id}, {"owner", owner}, {"at", time::formatIso8601(now)}};
  return write(local_stores::compactText(record));
}

std::optional<std::string> PurchasedServiceIntent::pendingFor(const std::string& owner) const {
  if (!_serviceId || !_at) return std::nullopt;
  if (!_owner.empty() && !owner.empty() && _owner != owner) return std::nullopt;
  if (LocalStoreContext::get().wallNow() - *_at > kLifetime) return std::nullopt;
  return _serviceId;
}

toolkit::async::Future<void> PurchasedServiceIntent::forget(std::optional<std::string> serviceId) {
  if (!_serviceId || (serviceId && *serviceId != *_serviceId)) return toolkit::async::makeReadyFuture();
  _serviceId.reset();
  _owner.clear();
  _at.reset();
  notifyListeners();
  return removeKey();
}

toolkit::async::Future<void> PurchasedServiceIntent::load() {
  if (_loaded) return _loading.valid() ? _loading : toolkit::async::makeReadyFuture();
  _loaded = true;
  _loading = loadTask();
  return _loading;
}

toolkit::async::Task<> PurchasedServiceIntent::write(std::string text) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setString(kPreferenceKey, std::move(text));
  } catch (...) {
  }
}

toolkit::async::Task<> PurchasedServiceIntent::removeKey() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->remove(kPreferenceKey);
  } catch (...) {
  }
}

toolkit::async::Task<> PurchasedServiceIntent::loadTask() {
  std::optional<std::string> stored;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    stored = prefs->getString(kPreferenceKey);
  } catch (...) {
    co_return;
  }
  if (!stored || _serviceId) co_return;
  json::Result<json::Json> decoded = json::parse(*stored);
  if (!decoded || !decoded->is_object()) co_return;
  const json::Json& record = *decoded;
  std::string id(text::trim(record.contains("service_id") ? local_stores::textForm(record["service_id"]) : ""));
  std::optional<time::MicroTime> at;
  if (auto it = record.find("at"); it != record.end() && it->is_string()) at = time::parseIso8601(it->get<std::string>());
  std::optional<time::WallTime> wallAt = at ? time::toWallTime(*at) : std::nullopt;
  if (id.empty() || !wallAt) co_return;
  _serviceId = std::move(id);
  _owner = record.contains("owner") ? local_stores::textForm(record["owner"]) : std::string();
  _at = *wallAt;
  notifyListeners();
}

}  // namespace korvel::app
