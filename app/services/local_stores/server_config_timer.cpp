#include "app/services/local_stores/server_config_timer.h"

#include <exception>
#include <stdexcept>
#include <string_view>

#include "app/services/local_stores/local_store_context.h"
#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {
namespace {

void logError(std::string_view what, std::exception_ptr error) {
  log::debug("TIMER", "\u26A0\uFE0F " + std::string(what) + ": " + toolkit::async::describe(error));
}

std::string padded(std::int64_t n) {
  std::string text = std::to_string(n);
  return text.size() < 2 ? "0" + text : text;
}

}  // namespace

ServerConfigTimer& ServerConfigTimer::instance() {
  static auto* timer = new ServerConfigTimer();
  return *timer;
}

toolkit::async::Future<void> ServerConfigTimer::saveConfigStartTime(std::string serviceId) {
  return saveTask(std::move(serviceId));
}

toolkit::async::Future<std::optional<time::WallTime>> ServerConfigTimer::getConfigStartTime(std::string serviceId) {
  return getTask(std::move(serviceId));
}

toolkit::async::Future<void> ServerConfigTimer::retainOnlyProvisioning(std::set<std::string> serviceIds) {
  return pruneTask(std::move(serviceIds));
}

std::string ServerConfigTimer::formatTime(std::int64_t seconds) {
  const std::int64_t minutes = seconds / 60;
  const std::int64_t rest = ((seconds % 60) + 60) % 60;
  return padded(minutes) + ":" + padded(rest);
}

toolkit::async::Task<> ServerConfigTimer::saveTask(std::string serviceId) {
  const LocalStoreContext& context = LocalStoreContext::get();
  std::string text = time::formatIso8601Local(time::toMicroTime(context.wallNow()), context.utcOffset());
  std::exception_ptr error;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (!co_await prefs->setString(kKeyPrefix + serviceId, std::move(text))) {
      throw std::runtime_error("the preferences store did not keep the value");
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) logError("Error saving config start time", error);
}

toolkit::async::Task<std::optional<time::WallTime>> ServerConfigTimer::getTask(std::string serviceId) {
  std::exception_ptr error;
  std::optional<time::WallTime> result;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    std::optional<json::Json> stored = prefs->get(kKeyPrefix + serviceId);
    if (stored) {
      if (!stored->is_string()) throw std::runtime_error("stored value is not a text");
      const std::string text = stored->get<std::string>();
      std::optional<time::MicroTime> at = time::parseIso8601(text, LocalStoreContext::get().utcOffset());
      std::optional<time::WallTime> wall = at ? time::toWallTime(*at) : std::nullopt;
      if (!wall) throw std::runtime_error("invalid date and time \"" + text + "\"");
      result = *wall;
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) logError("Error getting config start time", error);
  co_return result;
}

toolkit::async::Task<> ServerConfigTimer::pruneTask(std::set<std::string> serviceIds) {
  std::exception_ptr error;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::string_view prefix = kKeyPrefix;
    for (const std::string& key : prefs->getKeys()) {
      if (!key.starts_with(prefix) || serviceIds.contains(key.substr(prefix.size()))) continue;
      if (!co_await prefs->remove(key)) throw std::runtime_error("the preferences store did not remove " + key);
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) logError("Error pruning config start times", error);
}

}  // namespace korvel::app
