#pragma once

// AdBlockDnsSettings: the device-wide ad-blocking DNS switch, one truth value in the app's
// preferences under "adblock_dns_enabled" (unset reads as off).
//
//   bool on = co_await AdBlockDnsSettings::isEnabled();        // false on an error
//   bool kept = co_await AdBlockDnsSettings::setEnabled(true); // false: not stored
//
// Nothing else in the client reads the preference: a change alters no tunnel and no DNS
// choice here. The settings page reports each stored change to the backend as the setting
// "adblock_dns", and the blocking happens there. Errors are written to the log as
// "AdBlockDnsSettings.<operation> error: <error>".

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class AdBlockDnsSettings {
 public:
  static constexpr const char* kPreferenceKey = "adblock_dns_enabled";

  static toolkit::async::Future<bool> isEnabled();
  static toolkit::async::Future<bool> setEnabled(bool enabled);
};

}  // namespace korvel::app
