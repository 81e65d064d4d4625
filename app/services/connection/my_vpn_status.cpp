// The tunnel status probe: one answer for "the tunnel", asked of the engine drivers in a
// fixed order, adopting a live tunnel nobody holds a driver of, and refusing to answer for
// an intent, an account or a caller that moved on meanwhile. Also the controller's trace.

#include <algorithm>

#include "app/services/api/my_api.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/notifications/push/push_permission_gate.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

// What a probe owns its answer by: the intent, the account and the token owner it started
// with, and the caller's test.
struct ProbeOwnership {
  int intent = MyVPN::state().intentRevision;
  int account = accountRevisionNow();
  std::string owner = tokenOwnerNow();
  NullableTest isCurrent;

  bool holds() const {
    return MyVPN::state().intentRevision == intent && accountRevisionNow() == account && tokenOwnerNow() == owner &&
           notFalse(isCurrent);
  }
};

// The kinds whose engine status the runner answers through one method it shares: openvpn,
// SoftEther and the proxy family all ask "status", which reads the runner's one shared
// engine state and so says that some tunnel runs, not which kind.
bool sharesEngineStatus(VPNProtocolType kind) {
  return kind == VPNProtocolType::openvpn || kind == VPNProtocolType::softether ||
         VPNProtocolFactory::isXrayEngineProtocol(kind);
}

// Adopts the live tunnel a driver with a status method of its own found while no driver is
// active: its kind is the tunnel's.
void adopt(const VpnDriver& driver, VPNProtocolType kind) {
  MyVPN::state().activeProtocol = driver;
  if (!MyVPN::state().protocolChosenByUser) MyVPN::state()._selectedProtocol = kind;
}

// Adopts the live tunnel only the shared engine status saw. That status names no kind, so
// the tunnel is adopted as the selected or the desired kind when that kind reads the same
// status, and otherwise not at all: the first of those kinds in the list could be any.
void adoptShared(const VpnDriver& driver, VPNProtocolType kind) {
  std::vector<std::optional<VPNProtocolType>> known{MyVPN::state()._selectedProtocol};
  if (const std::optional<VpnWish> wish = VpnDesiredState::sessionWish()) known.push_back(wish->protocol);
  for (const std::optional<VPNProtocolType>& candidate : known) {
    if (!candidate || !sharesEngineStatus(*candidate) ||
        !VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(*candidate)) {
      continue;
    }
    VpnDriver chosen = *candidate == kind ? driver : VPNProtocolFactory::createByType(*candidate);
    if (!chosen) continue;
    adopt(chosen, *candidate);
    return;
  }
  MyVPN::trace("status: a tunnel answers the shared engine status, of no kind to adopt");
}

// The first confirmed connected of a freshly connected service goes into the history.
void noteFreshConnection(ConnectionStatus answer) {
  if (answer != ConnectionStatus::connected || !MyVPN::state()._freshConnectServiceId ||
      MyVPN::state()._freshConnectServiceId != MyVPN::state().activeServiceId) {
    return;
  }
  const std::string serviceId = *MyVPN::state()._freshConnectServiceId;
  MyVPN::state()._freshConnectServiceId.reset();
  VpnConnectionHistory::instance().recordConnected(serviceId).ignore();
  PushPermissionGate::onVpnConnected(true).ignore();
}

Task<ConnectionStatus> statusTask(VpnStatusOptions options) {
  const ProbeOwnership own{.isCurrent = std::move(options.isCurrent)};
  if (!own.holds()) co_return ConnectionStatus::unknown;
  std::vector<VPNProtocolType> kinds;
  const auto add = [&kinds](VPNProtocolType kind) {
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  };
  if (MyVPN::state().activeProtocol) add(MyVPN::state().activeProtocol->type());
  add(MyVPN::state()._selectedProtocol);
  for (VPNProtocolType kind : MyVPN::candidateKinds()) add(kind);

  bool disconnectedSeen = false;
  bool unknownSeen = false;
  bool activeDraxoUnknown = false;
  // A live answer of the shared engine status while no driver is active: the walk goes on
  // through the kinds with a status method of their own, one of which may name the tunnel.
  std::optional<ConnectionStatus> sharedLive;
  VpnDriver sharedDriver;
  for (VPNProtocolType kind : kinds) {
    if (!own.holds()) co_return ConnectionStatus::unknown;
    if (sharedLive && sharesEngineStatus(kind)) continue;  // it would read the same state
    VpnDriver driver;
    if (MyVPN::state().activeProtocol && MyVPN::state().activeProtocol->type() == kind) {
      driver = MyVPN::state().activeProtocol;
    } else if (VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(kind)) {
      driver = VPNProtocolFactory::createByType(kind);
    }
    if (!driver) continue;
    const ConnectionStatus answer = co_await boundedStatus(driver, true);
    if (!own.holds()) co_return ConnectionStatus::unknown;
    if (answer == ConnectionStatus::disconnected) {
      disconnectedSeen = true;
      continue;
    }
    if (answer == ConnectionStatus::unknown) {
      unknownSeen = true;
      if (driver == MyVPN::state().activeProtocol && kind == VPNProtocolType::korvelDraxo) activeDraxoUnknown = true;
      continue;
    }
    if (!MyVPN::state().activeProtocol) {
      if (sharesEngineStatus(kind)) {
        sharedLive = answer;
        sharedDriver = driver;
        continue;
      }
      adopt(driver, kind);
    }
    noteFreshConnection(answer);
    co_return answer;
  }
  if (sharedLive) {
    if (!MyVPN::state().activeProtocol) adoptShared(sharedDriver, sharedDriver->type());
    noteFreshConnection(*sharedLive);
    co_return *sharedLive;
  }
  if (activeDraxoUnknown) co_return ConnectionStatus::unknown;
  if (options.preserveUnknown && (!disconnectedSeen || unknownSeen)) co_return ConnectionStatus::unknown;
  co_return ConnectionStatus::disconnected;
}

Task<std::string> liveProbeTask(std::function<bool()> isCurrent) {
  const int account = accountRevisionNow();
  const std::string owner = tokenOwnerNow();
  const int intent = MyVPN::state().intentRevision;
  const auto owned = [&] {
    return accountRevisionNow() == account && tokenOwnerNow() == owner && MyVPN::state().intentRevision == intent &&
           isCurrent && isCurrent();
  };
  std::string entries;
  for (VPNProtocolType kind : MyVPN::candidateKinds()) {
    if (!owned()) co_return "superseded";
    if (!VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(kind)) continue;
    const VpnDriver driver = VPNProtocolFactory::createByType(kind);
    if (!driver) continue;
    const ConnectionStatus answer = co_await boundedStatus(driver, false);
    if (!owned()) co_return "superseded";
    if (answer == ConnectionStatus::disconnected) continue;
    if (!entries.empty()) entries += ",";
    entries += kindName(kind) + "=" + std::string(connectionStatusName(answer));
  }
  co_return entries.empty() ? "none" : entries;
}

}  // namespace

const std::vector<VPNProtocolType>& MyVPN::candidateKinds() {
  static const std::vector<VPNProtocolType> kinds{
      VPNProtocolType::korvel,     VPNProtocolType::wireguard,   VPNProtocolType::openvpn,
      VPNProtocolType::vless,      VPNProtocolType::vlessXhttp,  VPNProtocolType::xray,
      VPNProtocolType::v2ray,      VPNProtocolType::outlineVpn,  VPNProtocolType::shadowsocks,
      VPNProtocolType::socks5,     VPNProtocolType::ikev2Ipsec,  VPNProtocolType::hysteria,
      VPNProtocolType::korvelDraxo};
  return kinds;
}

Future<ConnectionStatus> MyVPN::status(VpnStatusOptions options) { return statusTask(std::move(options)).future(); }

Future<std::string> MyVPN::liveProbe(std::function<bool()> isCurrent) {
  return liveProbeTask(std::move(isCurrent)).future();
}

void MyVPN::trace(const std::string& text) { KillSwitchSettings::trace(text).ignore(); }

std::string MyVPN::_ms(time::MonoTime start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(monoNow() - start).count();
  return std::to_string(elapsed) + "ms";
}

}  // namespace korvel::app
