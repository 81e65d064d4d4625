#pragma once

// ConnectionCheck: what the connection check knows about the device's own network, and the
// pieces of advice its verdicts end with. Until the check probes the network, it never
// judges the device definitely offline, so no connect is stopped for want of a network.
//
//   if (co_await ConnectionCheck::definitelyOffline()) stopTheAttempt();
//   if (ConnectionCheck::splitSendsOthersDirect(config, "svc-1")) ...

#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// What the check advises; the check's page offers a button for those with an action.
enum class ConnectionCheckAdvice {
  none,
  checkDeviceNetwork,
  connect,
  switchToDraxo,
  changeLocation,
  contactSupport,
  reconnect,
  fixSplitTunneling,
  chooseVpn,
};

class ConnectionCheck {
 public:
  // True only when the device is definitely offline.
  static toolkit::async::Future<bool> definitelyOffline() { return toolkit::async::makeReadyFuture(false); }

  // The account's split configuration sends all other traffic directly for the service: its
  // "entry_service_id" is the (non-empty) id and its "others" is "direct".
  static bool splitSendsOthersDirect(const json::Json& config, const std::string& serviceId) {
    if (serviceId.empty() || !config.is_object()) return false;
    const auto entry = config.find("entry_service_id");
    const auto others = config.find("others");
    return entry != config.end() && entry->is_string() && entry->get<std::string>() == serviceId &&
           others != config.end() && others->is_string() && others->get<std::string>() == "direct";
  }
  // The translation key introducing a support report.
  static const char* supportIntroKey(const std::string& report) {
    return report.find("verdict: noVpnSelected") != std::string::npos ? "connection_check_support_intro_no_vpn"
                                                                       : "connection_check_support_intro";
  }
};

}  // namespace korvel::app
