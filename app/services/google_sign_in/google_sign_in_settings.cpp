/*
 * Holds one process-wide set of sign-in settings, filled from the environment on first use unless
 * configure() has set it before.
 */
#include "app/services/google_sign_in/google_sign_in_settings.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace korvel::app {

namespace {

std::optional<GoogleSignInSettings>& installed() {
  // Allocated once and not deleted, so it stays usable while other static objects are destroyed.
  static auto* settings = new std::optional<GoogleSignInSettings>();
  return *settings;
}

void takeVariable(const char* name, std::string& into) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset and leaves the built-in value.
  if (value != nullptr && *value != '\0') into = value;
}

}  // namespace

GoogleSignInSettings GoogleSignInSettings::fromEnvironment() {
  GoogleSignInSettings settings;
  takeVariable(kAuthorizationBaseVariable, settings.authorizationBase);
  takeVariable(kClientIdVariable, settings.clientId);
  // Strips every trailing slash, since the path appended later begins with one.
  while (!settings.authorizationBase.empty() && settings.authorizationBase.back() == '/') {
    settings.authorizationBase.pop_back();
  }
  return settings;
}

const GoogleSignInSettings& GoogleSignInSettings::current() {
  if (!installed()) installed() = fromEnvironment();
  return *installed();
}

void GoogleSignInSettings::configure(GoogleSignInSettings settings) { installed() = std::move(settings); }

void GoogleSignInSettings::reset() { installed().reset(); }

}  // namespace korvel::app
