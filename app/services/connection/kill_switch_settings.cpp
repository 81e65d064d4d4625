#include "app/services/connection/kill_switch_settings.h"

#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

constexpr const char* kTag = "VPN";

Task<bool> isEnabledTask() {
  std::exception_ptr failure;
  try {
    const std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_return prefs->getBool(KillSwitchSettings::kEnabledKey).value_or(false);
  } catch (...) {
    failure = std::current_exception();
  }
  log::debug(kTag, "KillSwitchSettings.isEnabled error: " + async::describe(failure));
  co_return false;
}

// The preferences change their loaded copy before the store answers: a value the store did
// not keep is taken back there too, so that this run reads what the next one will.
Task<> takeBack(std::shared_ptr<Preferences> prefs, std::optional<bool> previous) {
  try {
    if (previous) {
      co_await prefs->setBool(KillSwitchSettings::kEnabledKey, *previous);
    } else {
      co_await prefs->remove(KillSwitchSettings::kEnabledKey);
    }
  } catch (...) {
    // The store is failing: the loaded copy is right again all the same.
  }
}

Task<bool> setEnabledTask(bool value) {
  std::shared_ptr<Preferences> prefs;
  std::optional<bool> previous;
  std::exception_ptr failure;
  bool stored = false;
  try {
    prefs = co_await Preferences::getInstance();
    previous = prefs->getBool(KillSwitchSettings::kEnabledKey);
    stored = co_await prefs->setBool(KillSwitchSettings::kEnabledKey, value);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) log::debug(kTag, "KillSwitchSettings.setEnabled prefs error: " + async::describe(failure));
  if (!stored && prefs) co_await takeBack(prefs, previous);
  co_return stored;
}

}  // namespace

Future<bool> KillSwitchSettings::isEnabled() { return isEnabledTask().future(); }

Future<bool> KillSwitchSettings::setEnabled(bool value) { return setEnabledTask(value).future(); }

Future<void> KillSwitchSettings::trace(const std::string& text) {
  log::debug("KorvelTrace", text);
  return async::makeReadyFuture();
}

}  // namespace korvel::app
