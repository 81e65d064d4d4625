#include "app/services/connection/vpn_desired_state.h"

#include <algorithm>
#include <memory>

#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

std::optional<std::string> VpnDesiredState::_wishServiceId;
std::optional<VPNProtocolType> VpnDesiredState::_wishProtocol;
bool VpnDesiredState::_resumeEligible = false;

namespace {

constexpr const char* kTag = "VPN";

std::unique_ptr<async::SerialQueue>& orderedSlot() {
  static auto* slot = new std::unique_ptr<async::SerialQueue>(std::make_unique<async::SerialQueue>());
  return *slot;
}

// The chain of the wish's preference work.
async::SerialQueue& ordered() { return *orderedSlot(); }

std::int64_t wallMillisNow() {
  const async::Executor* ex = async::Executor::current();
  return time::toUnixMillis(ex ? ex->clock().wallNow() : time::SystemClock::instance().wallNow());
}

Task<> removeAll(std::shared_ptr<Preferences> prefs) {
  for (const char* key : {VpnDesiredState::kServiceIdKey, VpnDesiredState::kProtocolKey, VpnDesiredState::kSinceKey}) {
    co_await prefs->remove(key);
  }
}

Task<> rememberTask(std::string serviceId, VPNProtocolType protocol, std::function<bool()> stillCurrent) {
  try {
    if (stillCurrent && !stillCurrent()) co_return;
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (stillCurrent && !stillCurrent()) co_return;
    VpnDesiredState::_wishServiceId = serviceId;
    VpnDesiredState::_wishProtocol = protocol;
    VpnDesiredState::_resumeEligible = false;
    co_await prefs->setString(VpnDesiredState::kServiceIdKey, serviceId);
    co_await prefs->setString(VpnDesiredState::kProtocolKey, std::string(vpnProtocolTypeName(protocol)));
    co_await prefs->setInt(VpnDesiredState::kSinceKey, wallMillisNow());
  } catch (...) {
    log::debug(kTag, "VpnDesiredState.remember: " + async::describe(std::current_exception()));
  }
}

void clearMemory() {
  VpnDesiredState::_wishServiceId.reset();
  VpnDesiredState::_wishProtocol.reset();
}

Task<bool> forgetTask(std::string reason) {
  try {
    clearMemory();  // a remember queued before this one may have set it
    VpnDesiredState::_resumeEligible = false;
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const bool stored = prefs->containsKey(VpnDesiredState::kServiceIdKey);
    co_await removeAll(prefs);
    co_return stored;
  } catch (...) {
    log::debug(kTag, "VpnDesiredState.forget(" + reason + "): " + async::describe(std::current_exception()));
  }
  co_return false;
}

Task<bool> forgetUnlessListedTask(std::vector<std::string> serviceIds) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> stored = prefs->getString(VpnDesiredState::kServiceIdKey);
    if (!stored || std::find(serviceIds.begin(), serviceIds.end(), *stored) != serviceIds.end()) co_return false;
    co_await removeAll(prefs);
    co_return true;
  } catch (...) {
  }
  co_return false;
}

Task<std::optional<VpnWish>> restoreTargetTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> serviceId = prefs->getString(VpnDesiredState::kServiceIdKey);
    const std::optional<std::string> name = prefs->getString(VpnDesiredState::kProtocolKey);
    if (!serviceId || serviceId->empty() || !name) co_return std::nullopt;
    // No stop marker is kept on this platform, so only the kind decides.
    if (const std::optional<VPNProtocolType> kind = vpnProtocolTypeFromName(*name)) {
      co_return VpnWish{*kind, *serviceId};
    }
    co_await removeAll(prefs);
  } catch (...) {
    log::debug(kTag, "VpnDesiredState.restoreTarget: " + async::describe(std::current_exception()));
  }
  co_return std::nullopt;
}

}  // namespace

Future<void> VpnDesiredState::remember(std::string serviceId, VPNProtocolType protocol,
                                       std::function<bool()> stillCurrent) {
  if (serviceId.empty()) return async::makeReadyFuture();
  return ordered().add([serviceId = std::move(serviceId), protocol, stillCurrent = std::move(stillCurrent)] {
    return rememberTask(serviceId, protocol, stillCurrent);
  });
}

Future<bool> VpnDesiredState::forget(std::string reason) {
  clearMemory();
  _resumeEligible = false;
  return ordered().add([reason = std::move(reason)] { return forgetTask(reason); });
}

Future<bool> VpnDesiredState::forgetUnlessListed(std::vector<std::string> serviceIds) {
  if (_wishServiceId && std::find(serviceIds.begin(), serviceIds.end(), *_wishServiceId) == serviceIds.end()) {
    clearMemory();
  }
  return ordered().add([serviceIds = std::move(serviceIds)] { return forgetUnlessListedTask(serviceIds); });
}

Future<std::optional<VpnWish>> VpnDesiredState::restoreTarget() {
  return ordered().add([] { return restoreTargetTask(); });
}

std::optional<VpnWish> VpnDesiredState::sessionWish() {
  if (!_wishServiceId || !_wishProtocol) return std::nullopt;
  return VpnWish{*_wishProtocol, *_wishServiceId};
}

void VpnDesiredState::markSessionResumeEligible() {
  if (_wishServiceId) _resumeEligible = true;
}

void VpnDesiredState::reset() {
  orderedSlot() = std::make_unique<async::SerialQueue>();
  clearMemory();
  _resumeEligible = false;
}

}  // namespace korvel::app
