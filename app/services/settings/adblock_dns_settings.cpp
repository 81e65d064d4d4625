#include "app/services/settings/adblock_dns_settings.h"

#include <exception>
#include <memory>

#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

constexpr const char* kLogTag = "settings";

async::Task<bool> readEnabled() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_return prefs->getBool(AdBlockDnsSettings::kPreferenceKey).value_or(false);
  } catch (...) {
    log::debug(kLogTag, "AdBlockDnsSettings.isEnabled error: " + async::describe(std::current_exception()));
  }
  co_return false;
}

async::Task<bool> writeEnabled(bool enabled) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const bool stored = co_await prefs->setBool(AdBlockDnsSettings::kPreferenceKey, enabled);
    // A value that did not reach the disk would be gone at the next start: not stored.
    if (!stored) throw async::AppException("PreferenceWriteFailed", "the preference was not written");
    co_return true;
  } catch (...) {
    log::debug(kLogTag, "AdBlockDnsSettings.setEnabled error: " + async::describe(std::current_exception()));
  }
  co_return false;
}

}  // namespace

async::Future<bool> AdBlockDnsSettings::isEnabled() { return readEnabled(); }

async::Future<bool> AdBlockDnsSettings::setEnabled(bool enabled) { return writeEnabled(enabled); }

}  // namespace korvel::app
