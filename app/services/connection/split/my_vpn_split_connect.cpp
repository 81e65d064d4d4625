// The split-tunnel connect: one proxy-engine tunnel in which the routing rules of the user's
// services send each domain or address direct or through the exit of one of the services.
//
// The connect takes the next intent revision, downloads the full configuration of every exit
// that the services list carries only in summary, resolves the domain and address rules
// (each target through the relay rule validator, in its canonical form) to the exits' client
// links, refuses the split when an exit's link cannot be read (the page says why), has the
// split configuration builder make the engine document
// (falling back to the first service as the exit of everything when only applications are
// routed), and runs the start through the native start gate; a tunnel of another engine that
// still runs when the start's turn comes is stopped first. A split tunnel belongs to no
// service: afterwards activeServiceId is none and splitTunnelActive tells whether it came up.
//
// This device's proxy engine cannot send applications around the tunnel (the engine driver
// hands the runner no application list), so application rules are never honoured here. A
// split with such rules does not connect unless the caller says the user agreed to go on
// without them (SplitConnectOptions::acceptUnhonouredRules): it is refused with a
// lastConnectResult whose detail is a code of split_connect_codes.h. Without that agreement,
// a split of application rules alone never silently makes the first service the exit of all
// traffic either.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/services/active_services/get_service_configuration.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/split/split_connect_codes.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/split_tunnel/resolved_split_tunnel_rule.h"
#include "app/services/split_tunnel/split_tunnel_exits.h"
#include "app/services/split_tunnel/split_tunnel_xray_config_builder.h"
#include "app/services/split_tunnel/validation/relay_rule_validation.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

// Whether this device's proxy engine can send applications around the tunnel: the Windows
// engine driver does not pass its application list on to the runner.
constexpr bool kEngineRoutesApplications = false;

// One split connect, shared with its start step.
struct SplitConnect {
  AccountRequestScope scope;
  bool signedIn = false;
  int generation = 0;
  int accountRevision = 0;
  std::size_t ruleCount = 0;
  std::uint64_t pendingToken = 0;
  bool began = false;
  // The tunnel that ran when the split began and the receipt of its Draxo operation, taken
  // before the split's revision moved on.
  VpnDriver previousDriver;
  PhysicalStop previousPhysicalStop;

  bool isCurrent() const {
    return MyVPN::state().intentRevision == generation && accountRevisionNow() == accountRevision &&
           MyVPN::_credentialsCurrent(scope, signedIn);
  }
  // Sent without waiting for it.
  void fail(const std::string& reason, std::optional<std::string> detail = std::nullopt) const {
    MyVPN::trace("connectSplitTunnel: " + reason + (detail ? " (" + *detail + ")" : std::string()));
    ConnectionEvents::splitConnectFailed(detail, reason, ruleCount).ignore();
  }
};
using SplitConnectPtr = std::shared_ptr<SplitConnect>;

// Refuses a split before anything starts, leaving the code for the page.
void refuse(const SplitConnect& split, const char* code, std::string detail) {
  MyVPN::state().lastConnectResult = ConnectResult{ConnectResultReason::platformRejected, std::string(code)};
  split.fail(code, std::move(detail));
}
void refuse(const SplitConnect& split, const char* code, std::size_t unhonoured) {
  refuse(split, code, "unhonoured_rules=" + std::to_string(unhonoured));
}

// Whether the service has an entry of an exit kind at all: when it has one but gives no link,
// the link it carries is what cannot be read.
bool hasExitKindEntry(const ActiveService& service) {
  for (const ServiceProtocol& entry : service.serviceProtocols()) {
    const std::optional<VPNProtocolType> kind = VPNProtocolFactory::typeFromServiceProtocol(entry);
    if (kind && isSplitTunnelExitKind(*kind)) return true;
  }
  return false;
}

// Whether the client-link parser reads an outbound from the exit's link.
bool readableExitLink(const std::string& link) {
  return SplitTunnelXrayConfigBuilder::_outboundFromUrl(link, SplitTunnelXrayConfigBuilder::kExitTagPrefix).has_value();
}

// The backend's hosts and addresses go direct in every split document, so that the app can
// still reach its backend whatever the rules send through the exits; said once per connect.
void traceControlPlane() {
  std::size_t hosts = 0;
  std::size_t addresses = 0;
  for (const json::Json& rule : SplitTunnelXrayConfigBuilder::controlPlaneRules()) {
    if (rule.contains("domain")) hosts += rule["domain"].size();
    if (rule.contains("ip")) addresses += rule["ip"].size();
  }
  MyVPN::trace("connectSplitTunnel: the backend stays direct (" + std::to_string(hosts) + " host(s), " +
               std::to_string(addresses) + " address(es))");
}

// The key the backend knows the exit kind's configuration by: the identifier of the
// service's entry of that kind, else the kind's backend name.
std::string configurationKey(const ActiveService& service, VPNProtocolType kind) {
  for (const ServiceProtocol& entry : service.serviceProtocols()) {
    if (VPNProtocolFactory::typeFromServiceProtocol(entry) != kind) continue;
    std::string identifier = entry.identifier();
    if (!identifier.empty()) return identifier;
  }
  return std::string(backendName(kind));
}

// The tunnel of another engine that runs when the start's turn comes is stopped first, as a
// part of the split's intent (the stop's revision becomes the split's): the runner would
// otherwise go on running it beside the split, and no stop of the controller would reach it
// any more. A proxy-engine tunnel is left to the driver, which restarts its engine itself.
// None when the start may go on; otherwise the start's answer.
Task<std::optional<ConnectResult>> moveRunningTunnel(SplitConnectPtr split, VpnDriver driver) {
  const VpnDriver running = MyVPN::state().activeProtocol;
  if (!running || running == driver || (!isDraxo(running) && running->type() == VPNProtocolType::xray)) {
    co_return std::nullopt;
  }
  const Task<ConnectionStatus> reading = boundedStatus(running, false);
  const ConnectionStatus status = co_await reading;
  if (!split->isCurrent()) co_return ConnectResult{ConnectResultReason::superseded, std::nullopt};
  const bool live = status == ConnectionStatus::connected || status == ConnectionStatus::connecting;
  if (!live || MyVPN::state().activeProtocol != running) co_return std::nullopt;

  MyVPN::trace("connectSplitTunnel: stopping the tunnel of " + MyVPN::state().activeServiceId.value_or("-") + " (" +
               kindName(running->type()) + ") first");
  PhysicalStop physical;
  if (running == split->previousDriver && split->previousPhysicalStop) {
    for (const auto& [handler, receipt] : MyVPN::state().nativeStartStop._physicalReceipts) {
      if (receipt.stop == split->previousPhysicalStop) physical = split->previousPhysicalStop;
    }
  }
  // The split is a proxy-engine start, never a Draxo one: a Draxo tunnel is stopped in full.
  const Future<bool> stopping = MyVPN::_beginDisconnect(
      DisconnectSource::switching,
      {.capturedHandler = running, .capturedPhysicalStop = physical, .nextKind = VPNProtocolType::xray});
  split->generation = MyVPN::state().intentRevision;
  MyVPN::_adoptPendingIntent(split->pendingToken, split->generation);
  bool stopped = false;
  try {
    stopped = co_await stopping;
  } catch (...) {
    MyVPN::trace("connectSplitTunnel: the stop of the earlier tunnel failed: " +
                 toolkit::async::describe(std::current_exception()));
  }
  if (!split->isCurrent()) co_return ConnectResult{ConnectResultReason::superseded, std::nullopt};
  if (!stopped) co_return ConnectResult{ConnectResultReason::unknown, MyVPN::kPreviousTunnelDidNotStop};
  co_return std::nullopt;
}

Task<ConnectResult> splitStartStep(SplitConnectPtr split, VpnDriver driver, std::string config,
                                   std::vector<std::string> blockedApps) {
  const Future<std::optional<ConnectResult>> moving = moveRunningTunnel(split, driver).future();
  if (std::optional<ConnectResult> refused = co_await moving) co_return *refused;
  MyVPN::state().activeProtocol = driver;
  MyVPN::state()._selectedProtocol = VPNProtocolType::xray;
  split->began = true;
  const Future<ConnectResult> started = driver->connect(std::move(config), std::move(blockedApps));
  co_return co_await started;
}

Task<bool> splitConnectTask(ActiveServiceList services, std::vector<RelayRoutingRule> rules,
                            SplitConnectOptions options) {
  auto split = std::make_shared<SplitConnect>(SplitConnect{.scope = captureScope(), .signedIn = signedInNow()});
  split->previousDriver = MyVPN::state().activeProtocol;
  if (split->previousDriver) {
    split->previousPhysicalStop =
        MyVPN::_physicalStopFor(split->previousDriver, MyVPN::state().intentRevision, split->scope);
  }
  split->generation = ++MyVPN::state().intentRevision;
  split->accountRevision = accountRevisionNow();
  split->ruleCount = rules.size();
  split->pendingToken = MyVPN::_beginPendingConnect(std::nullopt, VPNProtocolType::xray, split->generation);
  const PendingConnectMark pending{split->pendingToken};
  const time::MonoTime startedAt = monoNow();

  // The services by id; a later duplicate replaces an earlier one.
  std::map<std::string, ActiveServicePtr> index;
  for (const ActiveServicePtr& service : services) {
    if (service) index[service->id()] = service;
  }

  // The full configuration of every exit the list carries only in summary.
  for (const std::string& id : splitTunnelExitServiceIds(services, rules)) {
    const auto found = index.find(id);
    if (found == index.end() || !found->second->configurationSummary()) continue;
    const ActiveServicePtr exit = found->second;
    const std::optional<VPNProtocolType> kind = splitTunnelExitProtocol(*exit);
    if (!kind) {
      split->fail(kSplitNoExitProtocol, id);
      co_return false;
    }
    GetServiceConfigurationArgs args{.accountScope = split->scope, .isCurrent = [split] { return split->isCurrent(); }};
    const Future<DataOrFailure<ActiveServicePtr>> download =
        getServiceConfiguration(exit, configurationKey(*exit, *kind), std::move(args)).future();
    const DataOrFailure<ActiveServicePtr> full = co_await download;
    if (!split->isCurrent()) co_return false;
    if (!full.isSuccess() || !full.data() || !*full.data()) {
      split->fail(kSplitExitConfigUnavailable, full.message());
      co_return false;
    }
    index[id] = *full.data();
  }

  // The domain and address rules with their exits' links, in order. A target the relay rule
  // validator refuses never reaches the document (whatever stored it); the others go in their
  // canonical form, with the kind the validator read. An exit whose link cannot be read fails
  // the connect: leaving its rules out would send their traffic elsewhere without a word.
  std::vector<ResolvedSplitTunnelRule> resolved;
  std::set<std::string> checkedLinks;
  std::size_t refusedTargets = 0;
  for (const RelayRoutingRule& rule : rules) {
    if (rule.targetType != RelayRuleTargetType::domain && rule.targetType != RelayRuleTargetType::ip) continue;
    const RelayRuleValidation target = RelayRoutingRuleValidator::validate(rule.target);
    if (!target.isValid || !target.normalized || !target.targetType) {
      ++refusedTargets;
      continue;
    }
    ResolvedSplitTunnelRule entry{.target = *target.normalized, .targetType = *target.targetType};
    if (rule.destinationType == RelayRuleDestinationType::service && rule.destinationServiceId &&
        !rule.destinationServiceId->empty()) {
      // An exit that left the account is left out (the missing-exit notices tell the user);
      // one that is still there but gives no readable link stops the split.
      const auto exit = index.find(*rule.destinationServiceId);
      if (exit == index.end()) continue;
      entry.exitUrl = xrayFamilyExitUrlForService(*exit->second);
      if (!entry.exitUrl || (checkedLinks.insert(*entry.exitUrl).second && !readableExitLink(*entry.exitUrl))) {
        refuse(*split, hasExitKindEntry(*exit->second) ? kSplitExitLinkInvalid : kSplitNoExitProtocol,
               "service=" + exit->first);
        co_return false;
      }
    }
    resolved.push_back(std::move(entry));
  }
  if (refusedTargets > 0) {
    MyVPN::trace("connectSplitTunnel: left out " + std::to_string(refusedTargets) + " rule(s) whose target is not valid");
  }
  traceControlPlane();
  const std::vector<std::string> directApps = androidExcludedPackages(rules);
  const std::size_t unhonoured = MyVPN::splitTunnelUnhonouredRules(rules).size();
  const bool mayDropRules = unhonoured == 0 || options.acceptUnhonouredRules;

  std::optional<std::string> config = SplitTunnelXrayConfigBuilder::build(resolved);
  if (config && !mayDropRules) {
    refuse(*split, kSplitAppRulesUnsupported, unhonoured);
    co_return false;
  }
  if (!config) {
    if (directApps.empty()) {
      split->fail(kSplitNoUsableRule);
      co_return false;
    }
    // Only applications are routed: the first service carries everything else.
    const ActiveServicePtr first = services.empty() || !services.front() ? nullptr : index[services.front()->id()];
    const std::optional<std::string> fallback = first ? xrayFamilyExitUrlForService(*first) : std::nullopt;
    if (!fallback) {
      // A first service that offers an exit kind has a link that cannot be read.
      if (first && hasExitKindEntry(*first)) {
        MyVPN::state().lastConnectResult =
            ConnectResult{ConnectResultReason::platformRejected, std::string(kSplitExitLinkInvalid)};
      }
      split->fail(kSplitNoFallbackExit, first ? std::optional<std::string>("service=" + first->id()) : std::nullopt);
      co_return false;
    }
    if (!mayDropRules) {
      refuse(*split, kSplitAppRulesOnlyUnsupported, unhonoured);
      co_return false;
    }
    config = SplitTunnelXrayConfigBuilder::build({}, fallback);
    if (!config) {
      // The first service's link is what cannot be read; the page says so.
      MyVPN::state().lastConnectResult =
          ConnectResult{ConnectResultReason::platformRejected, std::string(kSplitExitLinkInvalid)};
      split->fail(kSplitFallbackConfigFailed, "service=" + services.front()->id());
      co_return false;
    }
  }

  const VpnDriver driver = VPNProtocolFactory::createByType(VPNProtocolType::xray);
  if (!driver) {
    split->fail(kSplitNoEngine);
    co_return false;
  }
  // The applications the engine can send direct; none on this device.
  const std::vector<std::string> blockedApps = kEngineRoutesApplications ? directApps : std::vector<std::string>{};
  const Future<ConnectResult> run = MyVPN::_runNativeStart(
      driver, [split] { return split->isCurrent(); }, [split] { return split->began; },
      [split, driver, config = *config, blockedApps] {
        return splitStartStep(split, driver, config, blockedApps).future();
      });
  const ConnectResult result = co_await run;
  if (!split->isCurrent()) co_return false;

  MyVPN::state().lastConnectResult = result;
  if (!result.succeeded() && result.reason != ConnectResultReason::superseded) {
    split->fail(kSplitBridgePrefix + std::string(connectResultReasonName(result.reason)), result.detail);
  }
  MyVPN::trace(std::string("connectSplitTunnel: xray result=") + (result.succeeded() ? "started" : "FAILED") + " " +
               result.detail.value_or("") + " in " + MyVPN::_ms(startedAt));
  MyVPN::state().splitTunnelActive = result.succeeded();
  MyVPN::state().activeServiceId.reset();
  MyVPN::_rememberActive(std::nullopt, std::nullopt).ignore();
  if (result.succeeded()) VpnDesiredState::forget("split_tunnel").ignore();
  MyVPN::connectionRevision().raise();
  co_return result.succeeded();
}

}  // namespace

Future<bool> MyVPN::connectSplitTunnel(ActiveServiceList services, std::vector<RelayRoutingRule> rules,
                                       SplitConnectOptions options) {
  return splitConnectTask(std::move(services), std::move(rules), options).future();
}

std::vector<RelayRoutingRule> MyVPN::splitTunnelUnhonouredRules(const std::vector<RelayRoutingRule>& rules) {
  std::vector<RelayRoutingRule> unhonoured;
  if (kEngineRoutesApplications) return unhonoured;
  for (const RelayRoutingRule& rule : rules) {
    // Every application rule is dropped here, whether it sends the application direct or
    // through a service; a rule with a blank target names no application.
    if (rule.targetType == RelayRuleTargetType::app && !text::trimUnicodeSpace(rule.target).empty()) {
      unhonoured.push_back(rule);
    }
  }
  return unhonoured;
}

std::optional<std::string> MyVPN::draxoExclusionServiceId() {
  if (state().activeServiceId) return state().activeServiceId;
  if (state().selectedServiceIdReader) return state().selectedServiceIdReader();
  return std::nullopt;
}

}  // namespace korvel::app
