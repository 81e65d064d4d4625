#pragma once

// AppLocale: the language the app's interface is in, for code that has no screen at hand
// (push registration, local and blocked-site notifications, the free tier's messages and
// requests). The root screen records the localisation facility's current locale on every
// build; listeners hear of every later change of language.
//
//   AppLocale::code()                       // "ru"; before the first recording, the system's
//   AppLocale::addListener([] { resend(); });
//
// The code is not checked against the app's languages: a caller that needs one of the twelve
// looks it up in AppLanguage::all() itself. Process-wide state on the app's event loop.

#include <functional>
#include <string>

#include "platform/toolkit/l10n/locale.h"

namespace korvel::app {

class AppLocale {
 public:
  // Records the locale's language (canonical, lower case). Listeners run, in the order they
  // were added, only when a code was recorded before and this one differs; one that throws
  // does not keep the others from running.
  static void update(const toolkit::l10n::Locale& locale);
  // The recorded code; before any, the language of ICU's default locale (the system's, as
  // the process found it at start): its text up to the first "_" or "-", lower-cased.
  static std::string code();
  // Appends a listener for changes of language; listeners are never removed.
  static void addListener(std::function<void()> listener);

  // Forgets the recorded code (a new test world); listeners stay, as they do in a process.
  static void resetRecordedCode();
};

}  // namespace korvel::app
