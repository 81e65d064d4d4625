#pragma once

// The identity provider's settings for the browser sign-in: where its authorization page is
// and the desktop application's client id registered with it. The program reads them once
// from its environment ("KORVEL_GOOGLE_AUTH_BASE", "KORVEL_GOOGLE_CLIENT_ID"), falling back to
// the built-in values; tests set their own.
//
//   GoogleSignInSettings::configure({.authorizationBase = backendOrigin, .clientId = "test"});
//   std::string base = GoogleSignInSettings::current().authorizationBase;

#include <string>

namespace korvel::app {

struct GoogleSignInSettings {
  static constexpr const char* kAuthorizationBaseVariable = "KORVEL_GOOGLE_AUTH_BASE";
  static constexpr const char* kClientIdVariable = "KORVEL_GOOGLE_CLIENT_ID";

  // Scheme and host (and port) of the authorization host, without a trailing "/".
  std::string authorizationBase = "https://accounts.google.com";
  std::string clientId = "korvelvpn-desktop.apps.googleusercontent.com";

  // The built-in values with the environment's non-empty values over them.
  static GoogleSignInSettings fromEnvironment();
  // The settings in force: the configured ones, else fromEnvironment() read once.
  static const GoogleSignInSettings& current();
  static void configure(GoogleSignInSettings settings);
  // Back to fromEnvironment() at the next current().
  static void reset();
};

}  // namespace korvel::app
