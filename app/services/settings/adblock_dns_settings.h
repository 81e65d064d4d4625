#pragma once

// AdBlockDnsSettings: the device-wide ad-blocking DNS switch, one truth value in the app's
// preferences under "adblock_dns_enabled" (unset reads as off).
//
//   bool on = co_await AdBlockDnsSettings::isEnabled();        // false on an error
//   bool kept = co_await AdBlockDnsSettings::setEnabled(true); // false: not stored
//   if (AdBlockDnsSettings::offered()) ... show the settings entry ...
//
// Nothing else in the client reads the preference yet: no service of the protocol catalogue
// names an ad-blocking resolver, so a change would alter no tunnel and no DNS choice and
// offered() answers false, keeping the entry off the settings page. Errors are written to
// the log as "AdBlockDnsSettings.<operation> error: <error>".

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class AdBlockDnsSettings {
 public:
  static constexpr const char* kPreferenceKey = "adblock_dns_enabled";

  static toolkit::async::Future<bool> isEnabled();
  static toolkit::async::Future<bool> setEnabled(bool enabled);

  // Whether the settings page shows the switch: only where a connect would use it.
  static bool offered();
};

}  // namespace korvel::app
