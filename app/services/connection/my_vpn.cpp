#include "app/services/connection/my_vpn.h"

#include "app/services/api/my_api.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/base64.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

VPNProtocolType MyVPN::_selectedProtocol = VPNProtocolType::korvelDraxo;
std::optional<VPNProtocolType> MyVPN::preferredProtocol;
bool MyVPN::protocolChosenByUser = false;
std::optional<std::string> MyVPN::activeServiceId;
std::optional<ConnectResult> MyVPN::lastConnectResult;
int MyVPN::intentRevision = 0;

namespace {

std::shared_ptr<VpnTunnelDriver>& driverSlot() {
  static auto* slot = new std::shared_ptr<VpnTunnelDriver>(std::make_shared<NoTunnelDriver>());
  return *slot;
}

// Whether a protocol was selected in this run other than by the start value.
bool& selectedInThisRun() {
  static bool selected = false;
  return selected;
}

Task<> loadPreferredProtocolTask() {
  std::optional<std::string> stored;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    stored = prefs->getString(MyVPN::kPreferredProtocolKey);
  } catch (...) {
    co_return;
  }
  if (!stored) co_return;
  const std::optional<VPNProtocolType> kind = vpnProtocolTypeFromName(*stored);
  if (!kind) co_return;
  MyVPN::preferredProtocol = kind;
  if (!selectedInThisRun()) MyVPN::_selectedProtocol = *kind;
}

Task<ConnectionStatus> statusTask(VpnStatusOptions options) {
  const int revision = MyAPI::accountRevision().value();
  ConnectionStatus answer = ConnectionStatus::unknown;
  try {
    answer = co_await toolkit::async::timeout(MyVPN::driver().status(), MyVPN::kStatusBound);
  } catch (...) {
    answer = ConnectionStatus::unknown;
  }
  if (MyAPI::accountRevision().value() != revision) co_return ConnectionStatus::unknown;
  if (options.isCurrent && !options.isCurrent()) co_return ConnectionStatus::unknown;
  if (answer == ConnectionStatus::unknown && !options.preserveUnknown) co_return ConnectionStatus::disconnected;
  co_return answer;
}

Task<bool> disconnectTask(DisconnectOptions options) {
  ++MyVPN::intentRevision;
  if (options.beforeNativeStop && !options.beforeNativeStop()) co_return false;
  bool down = false;
  try {
    down = co_await MyVPN::driver().disconnect(options.source);
  } catch (...) {
    down = false;
  }
  if (down) MyVPN::activeServiceId.reset();
  MyVPN::connectionRevision().raise();
  co_return down;
}

ConnectResult failureOf(std::exception_ptr) { return ConnectResult{ConnectResultReason::unknown, "driver failed"}; }

Task<bool> connectServiceTask(ActiveServicePtr service, VPNProtocolType protocol, std::optional<std::string> draxoMode,
                              bool userInitiated) {
  const int intent = ++MyVPN::intentRevision;
  ConnectResult result;
  try {
    result = co_await MyVPN::driver().connectService(*service, protocol, std::move(draxoMode), userInitiated);
  } catch (...) {
    result = failureOf(std::current_exception());
  }
  if (intent != MyVPN::intentRevision) result = ConnectResult{ConnectResultReason::superseded, std::nullopt};
  MyVPN::lastConnectResult = result;
  if (result.succeeded()) MyVPN::activeServiceId = service->id();
  MyVPN::connectionRevision().raise();
  co_return result.succeeded();
}

Task<bool> connectProfileTask(std::string base64Profile) {
  const int revision = MyAPI::accountRevision().value();
  ++MyVPN::intentRevision;
  std::optional<std::string> profile;
  if (auto bytes = crypto::base64Decode(base64Profile)) profile = std::string(bytes->begin(), bytes->end());
  if (!profile || !VPNProtocolFactory::isValidWireGuardConfig(*profile)) co_return false;
  MyVPN::_selectedProtocol = VPNProtocolType::wireguard;
  selectedInThisRun() = true;
  ConnectResult result;
  try {
    result = co_await MyVPN::driver().connectProfile(std::move(*profile));
  } catch (...) {
    result = failureOf(std::current_exception());
  }
  MyVPN::lastConnectResult = result;
  MyVPN::activeServiceId.reset();
  MyVPN::connectionRevision().raise();
  co_return result.succeeded() && MyAPI::accountRevision().value() == revision;
}

}  // namespace

Future<void> MyVPN::loadPreferredProtocol() { return loadPreferredProtocolTask().future(); }

Future<ConnectionStatus> MyVPN::status(VpnStatusOptions options) { return statusTask(std::move(options)).future(); }

Future<bool> MyVPN::disconnect(DisconnectOptions options) { return disconnectTask(std::move(options)).future(); }

Future<bool> MyVPN::connectService(ActiveServicePtr service, std::optional<VPNProtocolType> protocol,
                                   std::optional<std::string> draxoMode, bool userInitiated) {
  if (!service) return toolkit::async::makeReadyFuture(false);
  return connectServiceTask(std::move(service), protocol.value_or(_selectedProtocol), std::move(draxoMode),
                            userInitiated)
      .future();
}

Future<bool> MyVPN::connect(std::string base64Profile) { return connectProfileTask(std::move(base64Profile)).future(); }

RevisionCounter& MyVPN::connectionRevision() {
  static auto* revision = new RevisionCounter;
  return *revision;
}

void MyVPN::setDriver(std::shared_ptr<VpnTunnelDriver> driver) {
  driverSlot() = driver ? std::move(driver) : std::make_shared<NoTunnelDriver>();
}

VpnTunnelDriver& MyVPN::driver() { return *driverSlot(); }

void MyVPN::reset() {
  setDriver(nullptr);
  _selectedProtocol = VPNProtocolType::korvelDraxo;
  preferredProtocol.reset();
  protocolChosenByUser = false;
  activeServiceId.reset();
  lastConnectResult.reset();
  intentRevision = 0;
  selectedInThisRun() = false;
}

}  // namespace korvel::app
