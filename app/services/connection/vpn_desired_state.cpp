#include "app/services/connection/vpn_desired_state.h"

#include <memory>

#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

std::optional<std::string> VpnDesiredState::desiredServiceId;
std::optional<VPNProtocolType> VpnDesiredState::desiredProtocol;

namespace {

toolkit::async::Task<bool> forgetTask(std::string reason) {
  const bool remembered = VpnDesiredState::desiredServiceId.has_value();
  VpnDesiredState::desiredServiceId.reset();
  VpnDesiredState::desiredProtocol.reset();
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    for (const char* key : {VpnDesiredState::kServiceIdKey, VpnDesiredState::kProtocolKey, VpnDesiredState::kSinceKey}) {
      co_await prefs->remove(key);
    }
  } catch (...) {
    log::debug("VPN", "VpnDesiredState.forget(" + reason + "): " + toolkit::async::describe(std::current_exception()));
    co_return false;
  }
  co_return remembered;
}

}  // namespace

toolkit::async::Future<bool> VpnDesiredState::forget(std::string reason) { return forgetTask(std::move(reason)).future(); }

}  // namespace korvel::app
