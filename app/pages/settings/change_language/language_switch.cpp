/*
 * Runs the locale change as a coroutine that logs a failed switch instead of passing the exception
 * on, then does the follow-up work.
 */
#include "app/pages/settings/change_language/language_switch.h"

#include <exception>

#include "app/localization/language_facility.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "lib/log/log.h"

namespace korvel::app {

toolkit::async::Task<> switchAppLanguage(std::string pressed, std::string inUse) {
  const bool differs = pressed != inUse;
  bool switched = false;
  if (toolkit::l10n::LocalizationController* controller = LanguageFacility::controller()) {
    try {
      co_await controller->setLocale(toolkit::l10n::Locale(pressed));
      switched = true;
    } catch (const std::exception& e) {
      log::warning("language", "switch to " + pressed + " failed: " + e.what());
    }
  } else {
    log::warning("language", "no localisation facility to switch to " + pressed);
  }
  // Comes after the awaited switch, so the reminders are planned with the new texts; it is reached
  // after a failure too.
  ReminderScheduler::refresh().ignore();
  if (differs && switched) AppActionEvents::setting("language", pressed);
}

}  // namespace korvel::app
