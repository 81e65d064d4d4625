// Connecting: the preferred protocol, the raw WireGuard connect, and the service connect's
// road from a service to a running driver: the revision it takes, the driver createByType
// makes (with the Draxo driver's start inputs, whose physical start files a receipt), the
// serialised native start, the port ladder and the settling of the controller's state.
//
// Not on this road yet: the free tier's allocation, the company policy and its watch, the
// policy-recovery restart permit, the download of a summary service's configuration and the
// catalogue's configuration of a service for a kind. Until they are, a summary service
// connects only with the Draxo kind (its enrolment-first placeholder), a full service only
// with WireGuard from its legacy "config_base64", and every other configuration is missing.

#include <memory>

#include "app/services/api/my_api.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_canary.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/base64.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

// What the enrolment-first Draxo start is handed: the driver enrols and fetches its profile.
constexpr const char* kEnrollmentPlaceholder =
    R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";
constexpr const char* kConfigurationUnavailable = "Selected protocol configuration is unavailable";
constexpr const char* kDownloadUnavailable = "Configuration unavailable";

ConnectResult superseded() { return ConnectResult{ConnectResultReason::superseded, std::nullopt}; }

// Base64 text decoded to UTF-8 text; none when it is not both.
std::optional<std::string> decodedText(std::string_view base64) {
  const std::optional<crypto::Bytes> bytes = crypto::base64Decode(base64);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!text::isValidUtf8(text)) return std::nullopt;
  return text;
}

// The configuration text of a full service for a kind, as far as this road knows it: the
// legacy WireGuard profile.
std::optional<std::string> configurationOf(const ActiveService& service, VPNProtocolType kind) {
  if (kind != VPNProtocolType::wireguard) return std::nullopt;
  const json::Json& raw = service.toJson();
  const auto it = raw.find("config_base64");
  if (it == raw.end() || !it->is_string()) return std::nullopt;
  std::optional<std::string> text = decodedText(it->get_ref<const std::string&>());
  if (!text || !VPNProtocolFactory::isValidWireGuardConfig(*text)) return std::nullopt;
  return text;
}

Task<> clearOnDemand() { co_await KillSwitchSettings::clearOnDemand(); }

// One service connect, shared with its start step and its driver's callbacks.
struct Attempt {
  ActiveServicePtr service;
  std::string serviceId;
  VPNProtocolType kind = VPNProtocolType::korvelDraxo;
  AccountRequestScope scope;
  bool signedIn = false;
  std::optional<std::string> analyticsOwner;
  VPNConfigurationApplyAttemptPtr apply;
  int revision = 0;
  int accountRevision = 0;
  std::optional<std::string> previousServiceId;
  std::string config;
  VpnDriver driver;
  bool startBegan = false;
  bool nativeIssued = false;
  PhysicalStop capturedPhysicalStop;

  bool isCurrent() const {
    return MyVPN::intentRevision == revision && accountRevisionNow() == accountRevision &&
           MyVPN::_credentialsCurrent(scope, signedIn) && (!apply || apply->isCurrent());
  }
};

Task<ConnectResult> startStep(std::shared_ptr<Attempt> a) {
  a->startBegan = true;
  MyVPN::activeProtocol = a->driver;
  if (a->apply && !a->apply->capturedStop) {
    a->apply->capturedStop = MyVPN::_captureConfigurationAttemptStop(a->apply, a->accountRevision, a->driver, a->revision,
                                                                     a->previousServiceId, a->serviceId);
  }
  MyVPN::_selectedProtocol = a->kind;
  MyVPN::splitTunnelActive = false;
  const time::MonoTime start = monoNow();
  // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
  const NullableTest current = [a]() -> std::optional<bool> { return a->isCurrent(); };
  const Future<bool> cleared = MyVPN::_mutatePreferences(current, [] { return clearOnDemand().future(); });
  co_await cleared;
  if (!a->isCurrent()) co_return superseded();
  MyVPN::trace("connectService: " + kindName(a->kind) + " for " + a->serviceId + ", on-demand cleared elsewhere in " +
               MyVPN::_ms(start));
  const Future<ConnectResult> started = MyVPN::_connectWithPortLadder({.scope = a->scope,
                                                    .analyticsOwner = a->analyticsOwner,
                                                    .config = a->config,
                                                    .driver = a->driver,
                                                    .isCurrent = [a] { return a->isCurrent(); },
                                                    .markNativeIssued = [a] { a->nativeIssued = true; },
                                                    .kind = a->kind,
                                                    .serviceId = a->serviceId});
  co_return co_await started;
}

// The Draxo driver's start inputs. The attempt holds the driver, so the driver's callbacks
// hold the attempt weakly.
void setUpDraxo(DraxoVPNProtocol& draxo, const std::shared_ptr<Attempt>& a) {
  const std::weak_ptr<Attempt> weak = a;
  draxo.serviceId = a->serviceId;
  draxo.isCurrent = [weak] {
    const auto attempt = weak.lock();
    return attempt && attempt->isCurrent();
  };
  draxo.onNativeIssued = [weak] {
    if (const auto attempt = weak.lock()) attempt->nativeIssued = true;
  };
  draxo.onPhysicalStart = [weak](PhysicalStop stop) {
    const auto attempt = weak.lock();
    if (!attempt) return;
    attempt->capturedPhysicalStop = stop;
    attempt->nativeIssued = true;
    MyVPN::_physicalReceipts.insert_or_assign(attempt->driver, PhysicalReceipt{attempt->scope, attempt->revision, stop});
    if (attempt->apply) {
      attempt->apply->capturedStop =
          MyVPN::_captureConfigurationAttemptStop(attempt->apply, attempt->accountRevision, attempt->driver,
                                                  attempt->revision, attempt->previousServiceId, attempt->serviceId, stop);
    }
  };
}

Task<bool> connectServiceTask(ActiveServicePtr service, std::optional<VPNProtocolType> protocol,
                              std::optional<std::string> draxoMode, bool userInitiated,
                              VPNConfigurationApplyAttemptPtr apply) {
  (void)userInitiated;
  auto a = std::make_shared<Attempt>(Attempt{.service = service,
                                             .serviceId = service->id(),
                                             .scope = apply ? apply->accountScope : captureScope(),
                                             .signedIn = apply ? apply->signedIn : signedInNow(),
                                             .analyticsOwner = apply ? apply->analyticsOwner : MyAPI::trialAnalyticsOwner(),
                                             .apply = apply});
  if (apply && !apply->isCurrent()) co_return false;
  a->previousServiceId = MyVPN::activeServiceId;
  const int previous = MyVPN::intentRevision;
  a->revision = ++MyVPN::intentRevision;
  // From here on every way out clears the apply attempt's in-flight mark.
  struct ClearInFlight {
    VPNConfigurationApplyAttemptPtr apply;
    ~ClearInFlight() {
      if (apply) apply->inFlight = false;
    }
  } clearInFlight{apply};
  if (apply) apply->_adoptOwnIntent(previous, a->revision);
  a->accountRevision = accountRevisionNow();

  DraxoCanary::setConnectionMode(a->serviceId, draxoMode);

  if (service->splitTunneling()) {
    a->kind = VPNProtocolType::korvelDraxo;
  } else {
    a->kind = protocol.value_or(MyVPN::_selectedProtocol);
  }
  if (!VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(a->kind)) co_return false;

  std::optional<std::string> config;
  if (service->configurationSummary()) {
    const std::vector<VPNProtocolType> configured = VPNProtocolFactory::declaredProtocolsForService(*service);
    const bool draxoConfigured =
        std::find(configured.begin(), configured.end(), VPNProtocolType::korvelDraxo) != configured.end();
    if (a->kind != VPNProtocolType::korvelDraxo || !draxoConfigured) {
      MyVPN::lastConnectResult = ConnectResult{ConnectResultReason::unknown, kDownloadUnavailable};
      co_return false;
    }
    config = kEnrollmentPlaceholder;
  } else {
    config = configurationOf(*service, a->kind);
  }
  if (!config || config->empty()) {
    MyVPN::lastConnectResult = ConnectResult{ConnectResultReason::invalidConfig, kConfigurationUnavailable};
    co_return false;
  }
  a->config = *config;

  a->driver = VPNProtocolFactory::createByType(a->kind);
  if (!a->driver) co_return false;
  if (auto* draxo = dynamic_cast<DraxoVPNProtocol*>(a->driver.get())) setUpDraxo(*draxo, a);

  MyVPN::_freshConnectServiceId.reset();
  const time::MonoTime started = monoNow();
  const Future<ConnectResult> run = MyVPN::_runNativeStart(
      a->driver, [a] { return a->isCurrent(); },
      [a] { return a->nativeIssued || (a->apply && a->apply->stopIssued); }, [a] { return startStep(a).future(); },
      [a] { return a->capturedPhysicalStop; });
  ConnectResult result = co_await run;
  if (!a->isCurrent()) co_return false;

  MyVPN::lastConnectResult = result;
  if (!a->startBegan && !result.succeeded() && result.reason != ConnectResultReason::superseded) {
    MyVPN::_reportConnectAttempt({.scope = a->scope,
                                  .analyticsOwner = a->analyticsOwner,
                                  .port = 0,
                                  .driver = a->driver,
                                  .isCurrent = [a] { return a->isCurrent(); },
                                  .stillThisAttempt = [a] { return a->isCurrent(); },
                                  .kind = a->kind,
                                  .result = result,
                                  .serviceId = a->serviceId,
                                  .startedAt = wallNow()});
  }
  MyVPN::trace("connectService: " + kindName(a->kind) + " result=" + (result.succeeded() ? "started" : "FAILED") + " " +
               result.detail.value_or("") + " in " + MyVPN::_ms(started));
  if (result.succeeded()) {
    MyVPN::activeServiceId = a->serviceId;
    MyVPN::_freshConnectServiceId = a->serviceId;
    MyVPN::_rememberActive(a->serviceId, a->kind).ignore();
    VpnDesiredState::remember(a->serviceId, a->kind, [a] { return a->isCurrent(); }).ignore();
  }
  MyVPN::connectionRevision().raise();
  co_return result.succeeded();
}

Task<ConnectResult> rawStartStep(VpnDriver driver, std::function<bool()> isCurrent, std::shared_ptr<bool> issued,
                                 std::string profile) {
  MyVPN::activeProtocol = driver;
  MyVPN::_selectedProtocol = VPNProtocolType::wireguard;
  MyVPN::splitTunnelActive = false;
  const Future<bool> cleared = MyVPN::_mutatePreferences([isCurrent]() -> std::optional<bool> { return isCurrent(); },
                                                         [] { return clearOnDemand().future(); });
  co_await cleared;
  if (!isCurrent()) co_return superseded();
  *issued = true;
  co_return co_await driver->connect(profile);
}

Task<bool> connectRawTask(std::string base64Profile) {
  const AccountRequestScope scope = captureScope();
  const bool signedIn = signedInNow();
  const int revision = ++MyVPN::intentRevision;  // even a refused profile supersedes every attempt
  const std::optional<std::string> profile = decodedText(base64Profile);
  if (!profile || !VPNProtocolFactory::isValidWireGuardConfig(*profile)) co_return false;
  const VpnDriver driver = VPNProtocolFactory::createByType(VPNProtocolType::wireguard);
  if (!driver) co_return false;
  const int account = accountRevisionNow();
  const std::function<bool()> isCurrent = [revision, account, scope, signedIn] {
    return MyVPN::intentRevision == revision && accountRevisionNow() == account &&
           MyVPN::_credentialsCurrent(scope, signedIn);
  };
  auto issued = std::make_shared<bool>(false);
  const Future<ConnectResult> run = MyVPN::_runNativeStart(
      driver, isCurrent, [issued] { return *issued; },
      [driver, isCurrent, issued, profile = *profile] { return rawStartStep(driver, isCurrent, issued, profile).future(); });
  const ConnectResult result = co_await run;
  if (!isCurrent()) co_return false;
  MyVPN::lastConnectResult = result;
  MyVPN::activeServiceId.reset();
  MyVPN::_rememberActive(std::nullopt, std::nullopt).ignore();
  if (result.succeeded()) VpnDesiredState::forget("raw_config").ignore();
  MyVPN::connectionRevision().raise();
  co_return result.succeeded();
}

Task<> loadPreferredTask() {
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
  if (!MyVPN::activeProtocol) MyVPN::_selectedProtocol = *kind;
}

}  // namespace

Future<void> MyVPN::loadPreferredProtocol() { return loadPreferredTask().future(); }

Future<bool> MyVPN::connectService(ActiveServicePtr service, std::optional<VPNProtocolType> protocol,
                                   std::optional<std::string> draxoMode, bool userInitiated,
                                   VPNConfigurationApplyAttemptPtr configurationApply) {
  if (!service) return toolkit::async::makeReadyFuture(false);
  return connectServiceTask(std::move(service), protocol, std::move(draxoMode), userInitiated,
                            std::move(configurationApply))
      .future();
}

Future<bool> MyVPN::connect(std::string base64Profile) { return connectRawTask(std::move(base64Profile)).future(); }

}  // namespace korvel::app
