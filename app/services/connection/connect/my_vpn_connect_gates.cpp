// The small operations around a service connect: which kind a service connects with, whether
// it can connect and, when not, the translation key that says why; the download of a summary
// service's configuration; the preferred protocol the user picked; and a few lookups the
// home screen and the reconnect holds use.

#include <algorithm>
#include <memory>

#include "app/services/active_services/get_service_configuration.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// Answers the questions asked before a service connect from the service's own data, the platform's
// support and MyVPN's shared state. connectKind settles the kind first, and canConnect then asks
// whether a configuration exists or can be downloaded; connectBlockedReasonKey starts from that
// same answer, so the two cannot disagree. Downloads run as a coroutine that reports an outdated
// request with one fixed failure, and preference writes run in the background after the state has
// changed.
bool contains(const std::vector<VPNProtocolType>& kinds, VPNProtocolType kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

DataOrFailure<ActiveServicePtr> supersededConfiguration() {
  return DataOrFailure<ActiveServicePtr>::expected(MyVPN::kConfigurationSupersededMessage, kConfigurationSuperseded);
}

// The kind a connect of the service resolves to, as canConnect and the connect decide it.
std::optional<VPNProtocolType> connectKind(const ActiveService& service, std::optional<VPNProtocolType> protocol) {
  // Split tunnelling overrides even an explicit kind, and the forced Draxo then goes through the
  // exact check below: where Draxo is not supported the result is none, not another kind.
  if (service.splitTunneling()) protocol = VPNProtocolType::korvelDraxo;
  // An explicit kind is taken exactly or not at all; only a call without one may settle on another
  // kind through the preference.
  if (protocol) return MyVPN::_resolveExactProtocol(service, *protocol);
  return VPNProtocolFactory::resolvePreferredProtocol(service, MyVPN::state()._selectedProtocol);
}

// The background preference writes of the preferred protocol; failures are ignored.
Task<> storePreferred(std::optional<VPNProtocolType> kind) {
  try {
    const Future<std::shared_ptr<Preferences>> opened = Preferences::getInstance();
    std::shared_ptr<Preferences> prefs = co_await opened;
    // No kind means the stored key is removed, so clearing leaves no value behind.
    const Future<bool> written = kind ? prefs->setString(MyVPN::kPreferredProtocolKey,
                                                         std::string(vpnProtocolTypeName(*kind)))
                                      : prefs->remove(MyVPN::kPreferredProtocolKey);
    (void)co_await written;
  } catch (...) {
  }
}

Task<DataOrFailure<ActiveServicePtr>> loadConfigurationTask(ActiveServicePtr service, VPNProtocolType kind,
                                                           std::optional<AccountRequestScope> scope,
                                                           std::function<bool()> isCurrent) {
  // Tested before anything else, so an outdated request costs no download and gets the superseded
  // answer even for a service that needs none.
  if (isCurrent && !isCurrent()) co_return supersededConfiguration();
  // Read before the scope is filled in, because afterwards it always has a value. Only a scope the
  // caller brought can have gone stale by now; one captured here is fresh.
  const bool scopeGiven = scope.has_value();
  if (!scope) scope = my_vpn::captureScope();
  if (scopeGiven && service->configurationSummary() && !scope->isCurrent()) co_return supersededConfiguration();
  // A service that is no summary already carries its configuration and is handed back as it is.
  if (!service->configurationSummary()) co_return DataOrFailure<ActiveServicePtr>::data(service);

  VPNProtocolType asked = kind;
  if (service->splitTunneling()) {
    asked = VPNProtocolType::korvelDraxo;
  } else if (kind == VPNProtocolType::vlessXhttp) {
    asked = VPNProtocolType::vless;  // its configuration travels in the VLESS entry
  }
  // The backend's name for the kind is the fallback; the first entry of that kind replaces it with
  // its own identifier. A request for vlessXhttp therefore looks for a vless entry and sends that
  // entry's identifier, or the backend name of vless when there is none.
  std::string key(backendName(asked));
  for (const ServiceProtocol& entry : service->serviceProtocols()) {
    if (VPNProtocolFactory::typeFromServiceProtocol(entry) == asked) {
      key = entry.identifier();
      break;
    }
  }
  // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
  GetServiceConfigurationArgs args{.accountScope = scope, .isCurrent = isCurrent};
  const Future<DataOrFailure<ActiveServicePtr>> download =
      getServiceConfiguration(service, key, std::move(args)).future();
  DataOrFailure<ActiveServicePtr> answer = co_await download;
  // Rebuilt so that a request outdated during the download gives the same message and code as one
  // refused at the start.
  if (answer.code() == kConfigurationSuperseded) co_return supersededConfiguration();
  co_return answer;
}

}  // namespace

// The choice counts at once in the shared state; the write to the preferences follows in the
// background, and its failure leaves the choice valid for this run.
void MyVPN::rememberPreferredProtocol(VPNProtocolType kind) {
  state().preferredProtocol = kind;
  storePreferred(kind).future().ignore();
}

void MyVPN::clearPreferredProtocol() {
  state().preferredProtocol.reset();
  storePreferred(std::nullopt).future().ignore();
}

// True means a start is worth trying, not that it will succeed: a summary service passes on its
// kind alone, while any other must have a configuration text that is not empty.
bool MyVPN::canConnect(const ActiveService& service, std::optional<VPNProtocolType> protocol) {
  const std::optional<VPNProtocolType> kind = connectKind(service, protocol);
  if (!kind) return false;
  if (service.configurationSummary()) return true;  // downloaded at connect time
  const std::optional<std::string> config = VPNProtocolFactory::getConfigForService(service, *kind);
  return config && !config->empty();
}

std::optional<std::string> MyVPN::connectBlockedReasonKey(const ActiveService& service,
                                                          std::optional<VPNProtocolType> protocol) {
  if (canConnect(service, protocol)) return std::nullopt;
  // Draxo's own reason goes first, but only when Draxo was forced or asked for by name and the
  // platform lacks it. A connect without a kind falls through to the reasons drawn from all
  // configured kinds.
  if ((service.splitTunneling() || protocol == VPNProtocolType::korvelDraxo) &&
      !VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(VPNProtocolType::korvelDraxo)) {
    return service.splitTunneling() ? std::string(kSplitNeedsDraxoUnavailableKey) : _draxoUnavailableReasonKey();
  }
  // None here means that nothing is configured or that some configured kind is supported, so the
  // remaining cause is given as an unavailable configuration.
  if (std::optional<std::string> key = unsupportedProtocolsReasonKey(service)) return key;
  return std::string(kProtocolConfigurationUnavailableKey);
}

std::optional<std::string> MyVPN::unsupportedProtocolsReasonKey(const ActiveService& service) {
  const std::vector<VPNProtocolType> configured = VPNProtocolFactory::configuredProtocolsForService(service);
  if (configured.empty()) return std::nullopt;
  // One supported kind is enough to give no reason: with Draxo unsupported and vless supported,
  // the answer is none, even though a connect over Draxo would be refused.
  if (std::any_of(configured.begin(), configured.end(),
                  [](VPNProtocolType kind) { return VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(kind); })) {
    return std::nullopt;
  }
  if (contains(configured, VPNProtocolType::korvelDraxo)) return _draxoUnavailableReasonKey();
  return std::string(kNoSupportedProtocolKey);
}

// Any one of the three cases is enough. A user's connect of a free service gives true even over an
// enrolled Draxo; an ordinary service over another kind gives false whatever preEnrolled says.
bool MyVPN::connectNeedsApiInWindow(const ActiveService& service, VPNProtocolType kind, bool preEnrolled,
                                    bool userInitiated) {
  // A free connect first allocates its pair at the backend.
  if (service.isFree() && userInitiated) return true;
  // A company connect fetches the company policy.
  if (corporateConnectUsesDraxo(service, state()._selectedProtocol, kind)) return true;
  // The Draxo driver enrols a device that is not enrolled yet.
  return kind == VPNProtocolType::korvelDraxo && !preEnrolled;
}

Future<DataOrFailure<ActiveServicePtr>> MyVPN::loadServiceConfiguration(ActiveServicePtr service, VPNProtocolType kind,
                                                                       std::optional<AccountRequestScope> accountScope,
                                                                       std::function<bool()> isCurrent) {
  return loadConfigurationTask(std::move(service), kind, std::move(accountScope), std::move(isCurrent)).future();
}

// Returns the kind itself or nothing, never a substitute. Platform support and the service's own
// list must both allow it.
std::optional<VPNProtocolType> MyVPN::_resolveExactProtocol(const ActiveService& service, VPNProtocolType kind) {
  if (!VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(kind)) return std::nullopt;
  if (!contains(availableProtocolsForService(&service), kind)) return std::nullopt;
  return kind;
}

// A null service gives an empty list, so callers need no test of their own.
std::vector<VPNProtocolType> MyVPN::availableProtocolsForService(const ActiveService* service) {
  if (!service) return {};
  return VPNProtocolFactory::availableProtocolsForService(*service);
}

std::optional<VPNProtocolType> MyVPN::activeProtocolType() {
  if (!state().activeProtocol) return std::nullopt;
  return state().activeProtocol->type();
}

// While split tunnelling is active the given id is ignored and the first split service in the list
// wins; null entries are skipped. With ids a and b where only b splits, a given a answers b, and a
// list without a split service answers none rather than a.
std::optional<std::string> MyVPN::pinnedServiceId(const std::optional<std::string>& serviceId,
                                                  const ActiveServiceList& services, bool splitActive) {
  if (!splitActive) return serviceId;
  for (const ActiveServicePtr& service : services) {
    if (service && service->splitTunneling()) return service->id();
  }
  return std::nullopt;
}

Future<void> MyVPN::_clearOnDemandElsewhere(VPNProtocolType kind) {
  (void)kind;  // every kind alike
  return KillSwitchSettings::clearOnDemand();
}

}  // namespace korvel::app
