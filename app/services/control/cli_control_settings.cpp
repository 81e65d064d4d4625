#include "app/services/control/cli_control_settings.h"

#include <exception>
#include <memory>

#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

constexpr const char* kLogTag = "cli";

async::Task<bool> readEnabled() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_return prefs->getBool(CliControlSettings::kPreferenceKey).value_or(false);
  } catch (...) {
    log::debug(kLogTag, "CliControlSettings.isEnabled error: " + async::describe(std::current_exception()));
  }
  co_return false;
}

async::Task<bool> writeEnabled(bool enabled) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const bool stored = co_await prefs->setBool(CliControlSettings::kPreferenceKey, enabled);
    if (!stored) throw async::AppException("PreferenceWriteFailed", "the preference was not written");
    co_return true;
  } catch (...) {
    log::debug(kLogTag, "CliControlSettings.setEnabled error: " + async::describe(std::current_exception()));
  }
  co_return false;
}

}  // namespace

async::Future<bool> CliControlSettings::isEnabled() { return readEnabled(); }

async::Future<bool> CliControlSettings::setEnabled(bool enabled) { return writeEnabled(enabled); }

}  // namespace korvel::app
