/*
 * Waits for a preference write and, if it threw or answered false, reloads the preferences before
 * passing the failure on.
 */
#include "app/services/analytics/recorder/checked_preference_write.h"

#include <exception>

#include "app/services/preferences/preferences.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace {

toolkit::async::Task<> reloadQuietly(std::shared_ptr<Preferences> prefs) {
  try {
    toolkit::async::Future<void> reloaded = prefs->reload();
    co_await reloaded;
  } catch (...) {
    // The reload is a repair; the write's own failure is what the caller hears of.
  }
}

}  // namespace

toolkit::async::Task<> checkedPreferenceWrite(std::shared_ptr<Preferences> prefs, toolkit::async::Future<bool> write) {
  std::exception_ptr failure;
  try {
    const bool saved = co_await write;
    if (!saved) throw toolkit::async::StateError("Analytics preference not saved");
  } catch (...) {
    // Carried out of the handler because co_await is not allowed inside a catch block; the
    // StateError thrown above lands here too.
    failure = std::current_exception();
  }
  if (!failure) co_return;
  toolkit::async::Task<> reload = reloadQuietly(prefs);
  co_await reload;
  std::rethrow_exception(failure);
}

}  // namespace korvel::app
