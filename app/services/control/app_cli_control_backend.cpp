#include "app/services/control/app_cli_control_backend.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>
#include <utility>

#include "app/services/account_info/get_account_info.h"
#include "app/services/api/my_api.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/services/control/cli_error.h"
#include "app/services/control/cli_free_location.h"
#include "app/services/control/wire/cli_json.h"
#include "app/services/control/wire/cli_request.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/connection/connect_failure_text.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/bytes.h"
#include "lib/text/ascii_case.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

constexpr const char* kLogTag = "cli";
constexpr const char* kNoAnswer = "the account did not answer";
constexpr const char* kStoreSignedIn = "the KorvelVPN app";
constexpr const char* kStoreSignedOut = "the KorvelVPN app (sign in from its window)";
constexpr const char* kNoEngine = "the Windows build carries no engine for this protocol";

// The protocols as "protocols.list" gives them: the usual ones first, then the rest in the
// catalogue's order.
constexpr std::array<std::string_view, 19> kProtocolOrder{
    "korvel",       "wireguard",   "openvpn",   "vless",     "vless-xhttp", "xray",      "v2ray",
    "outline-vpn",  "shadowsocks", "socks5",    "ikev2-ipsec", "korvel-draxo", "hysteria", "lightway",
    "strongswan",   "openconnect", "softether", "pptp",      "trusttunnel"};

struct EngineRow {
  std::string_view backendName;
  std::string_view engine;
};

constexpr std::array<EngineRow, 12> kEngines{{
    {"korvel", "amneziawg.exe"},
    {"wireguard", "wireguard.exe"},
    {"openvpn", "openvpn.exe"},
    {"softether", "openvpn.exe"},
    {"vless", "xray.exe + tun2socks.exe"},
    {"vless-xhttp", "xray.exe + tun2socks.exe"},
    {"xray", "xray.exe + tun2socks.exe"},
    {"v2ray", "xray.exe + tun2socks.exe"},
    {"outline-vpn", "xray.exe + tun2socks.exe"},
    {"shadowsocks", "xray.exe + tun2socks.exe"},
    {"socks5", "xray.exe + tun2socks.exe"},
    {"hysteria", "quillon_core.dll + tun2socks.exe"},
}};

std::optional<std::string> engineFor(std::string_view backend) {
  for (const EngineRow& row : kEngines) {
    if (row.backendName == backend) return std::string(row.engine);
  }
  return std::nullopt;
}

std::optional<VPNProtocolType> kindOfBackendName(std::string_view name) {
  for (VPNProtocolType type : allVpnProtocolTypes()) {
    if (backendName(type) == name) return type;
  }
  return std::nullopt;
}

std::optional<std::string> nonEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// What the customer is told about the controller's last connect result, when it failed;
// its detail (the runner's or the engine's own words) goes to the log only.
std::optional<std::string> lastConnectFailureText(const ActiveService* service) {
  const std::optional<ConnectResult>& last = MyVPN::state().lastConnectResult;
  if (!last || last->succeeded() || last->reason == ConnectResultReason::superseded) return std::nullopt;
  return MyAPI::tr(ConnectFailureText::keyFor(*last, service));
}

// The kind a failed connect tried: the reported attempt's when the last result is its,
// else the selected one (a connect that failed before its start never changed it).
VPNProtocolType failedConnectKind() {
  if (MyVPN::state().lastAttempt._lastAttemptProtocol &&
      MyVPN::state().lastAttempt._lastAttemptResult == MyVPN::state().lastConnectResult) {
    return *MyVPN::state().lastAttempt._lastAttemptProtocol;
  }
  return MyVPN::state()._selectedProtocol;
}

bool tunnelUp(ConnectionStatus status) {
  return status == ConnectionStatus::connected || status == ConnectionStatus::connecting;
}


AppCliControlSources withDefaults(AppCliControlSources sources) {
  if (!sources.signedIn) sources.signedIn = [] { return MyAPI::auth(); };
  if (!sources.activeServices) {
    sources.activeServices = []() -> async::Future<DataOrFailure<ActiveServiceList>> {
      return getActiveServices({.includeFree = false}).future();
    };
  }
  if (!sources.accountInfo) {
    sources.accountInfo = []() -> async::Future<DataOrFailure<AccountInfo>> { return getAccountInfo(); };
  }
  if (!sources.accountSessions) sources.accountSessions = [] { return MyAPI::getAccountSessions(); };
  if (!sources.revokeAccountSession) {
    sources.revokeAccountSession = [](std::int64_t id) { return MyAPI::revokeAccountSession(id); };
  }
  if (!sources.revokeOtherAccountSessions) sources.revokeOtherAccountSessions = [] { return MyAPI::revokeOtherAccountSessions(); };
  if (!sources.cachedServices) {
    sources.cachedServices = [] { return ActiveServicesCacheService::instance().getCached(); };
  }
  if (!sources.draxoConnectionModeFor) {
    sources.draxoConnectionModeFor = [](const std::string& id) { return DraxoCanary::connectionModeFor(id); };
  }
  if (!sources.draxoNativeMissing) sources.draxoNativeMissing = [] { return DraxoVPNProtocol::nativeMissing(); };
  return sources;
}

CliStatus connectingStatus(const ActiveService& service, VPNProtocolType protocol, bool signedIn,
                           std::optional<std::string> email) {
  CliStatus status;
  status.state = "connecting";
  status.service = service.id();
  status.serviceName = AppCliControlBackend::_serviceName(service);
  status.protocol = std::string(backendName(protocol));
  status.endpoint = nonEmpty(service.ipv4());
  status.location = nonEmpty(service.locationLabel());
  status.signedIn = signedIn;
  status.email = std::move(email);
  return status;
}

}  // namespace

AppCliControlBackend::AppCliControlBackend(AppCliControlSources sources, async::Executor* executor)
    : _sources(withDefaults(std::move(sources))), _executor(executor ? *executor : *async::Executor::current()) {}

AppCliControlBackend::~AppCliControlBackend() {
  _watchTimer.cancel();
}

// ---- names and choices

std::string AppCliControlBackend::_serviceName(const ActiveService& service) {
  std::string label(text::trim(service.locationLabel()));
  return label.empty() ? "service " + service.id() : label;
}

std::string AppCliControlBackend::_hints(const ActiveServiceList& services) {
  std::string out;
  for (const ActiveServicePtr& service : services) {
    if (!out.empty()) out += ", ";
    out += service->id() + " " + _serviceName(*service);
  }
  return out;
}

ActiveServicePtr AppCliControlBackend::_pickService(const ActiveServiceList& services,
                                                    const std::optional<std::string>& asked) {
  if (services.empty()) throw CliError("no_such_service", "this account has no active VPNs");
  if (!asked) {
    if (MyVPN::state().activeServiceId) {
      for (const ActiveServicePtr& service : services) {
        if (service->id() == *MyVPN::state().activeServiceId) return service;
      }
    }
    return services.front();
  }
  for (const ActiveServicePtr& service : services) {
    if (service->id() == *asked) return service;
  }
  const std::string needle = text::asciiLower(*asked);
  ActiveServiceList matches;
  for (const ActiveServicePtr& service : services) {
    if (text::asciiLower(_serviceName(*service)).find(needle) != std::string::npos ||
        text::asciiLower(service->locationLabel()).find(needle) != std::string::npos) {
      matches.push_back(service);
    }
  }
  if (matches.size() == 1) return matches.front();
  if (matches.size() > 1) throw CliError("bad_request", quoted(*asked) + " matches several VPNs: " + _hints(matches));
  throw CliError("no_such_service", "no VPN matches " + quoted(*asked) + " (have: " + _hints(services) + ")");
}

std::optional<VPNProtocolType> AppCliControlBackend::_pickProtocol(const std::optional<std::string>& asked) {
  if (!asked) return std::nullopt;
  const std::optional<VPNProtocolType> type = VPNProtocolFactory::typeFromBackendName(*asked);
  if (!type) throw CliError("no_such_protocol", "this app does not know the protocol " + quoted(*asked));
  if (!VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(*type)) {
    throw CliError("no_such_protocol",
                   std::string(displayName(*type)) +
                       " has no engine in the Windows build; run `korvelvpn list --protocols` to see what this "
                       "machine can run");
  }
  return type;
}

std::string AppCliControlBackend::_connectFailureMessage(const ActiveService& service,
                                                         std::optional<VPNProtocolType> protocol) {
  // The kind the connect tried: the asked one, else the one its reported start used.
  VPNProtocolType kind = protocol.value_or(MyVPN::state()._selectedProtocol);
  if (!protocol && MyVPN::state().lastAttempt._lastAttemptServiceId == service.id()) kind = failedConnectKind();
  std::string text = "the tunnel to " + _serviceName(service) + " over " + std::string(displayName(kind)) + " did not come up";
  // A service that cannot connect this way never reached a start, and the last result is
  // another connect's: its blocked reason says why.
  if (std::optional<std::string> key = MyVPN::connectBlockedReasonKey(service, protocol)) {
    text += ": " + MyAPI::tr(*key);
  } else if (std::optional<std::string> reason = lastConnectFailureText(&service)) {
    text += ": " + *reason;
    log::info(kLogTag,
              "connect of " + service.id() + " failed: " + MyVPN::state().lastConnectResult->detail.value_or("-"));
  }
  return text;
}

// ---- account and services

std::optional<std::string> AppCliControlBackend::email() const { return _emailMemo.value(_executor.now()); }

void AppCliControlBackend::_requireSignedIn() const {
  if (!_sources.signedIn()) throw CliError("not_signed_in", kNotSignedIn);
}

async::Future<ActiveServiceList> AppCliControlBackend::_requireServices() { return requireServicesTask(shared_from_this()); }

async::Task<ActiveServiceList> AppCliControlBackend::requireServicesTask(Self self) {
  self->_requireSignedIn();
  DataOrFailure<ActiveServiceList> answer = co_await self->_sources.activeServices();
  if (!answer.isSuccess()) throw CliError("upstream_error", *answer.message());
  if (!answer.data()) throw CliError("upstream_error", kNoAnswer);
  self->_lastRead = ReadServices{MyAPI::accountRevision().value(), *answer.data()};
  co_return *answer.data();
}

async::Task<ActiveServicePtr> AppCliControlBackend::_cachedService(Self self, std::string id) {
  std::optional<CachedActiveServices> cached;
  try {
    cached = co_await self->_sources.cachedServices();
  } catch (...) {
    co_return nullptr;  // an unreadable cache only leaves the service keys out
  }
  if (!cached) co_return nullptr;
  for (const ActiveServicePtr& service : cached->services) {
    if (service && service->id() == id) co_return service;
  }
  co_return nullptr;
}

// The place of a free session, read once per session (its cities stay while it runs); a
// read that found none is tried again after kFreePlaceRetry.
async::Task<std::optional<std::string>> AppCliControlBackend::_freeLocation(Self self, std::string id) {
  if (!id.starts_with("free:")) co_return std::nullopt;
  const time::MonoTime now = self->_executor.now();
  if (self->_freePlace && self->_freePlace->serviceId == id &&
      (self->_freePlace->location || now - self->_freePlace->readAt < kFreePlaceRetry)) {
    co_return self->_freePlace->location;
  }
  const async::Task<std::optional<std::string>> reading = cliFreeLocation(id);
  std::optional<std::string> location = co_await reading;
  self->_freePlace = FreePlace{id, location, now};
  co_return location;
}

// The asked service as a kept list names it (the whole pick, ambiguity included), for a
// signed-in connect: the app's kept list, else the services this channel last read for the
// same account; none when neither is kept or settles the choice.
async::Task<ActiveServicePtr> AppCliControlBackend::_keptService(Self self, std::string asked) {
  self->_requireSignedIn();
  std::optional<CachedActiveServices> cached;
  try {
    cached = co_await self->_sources.cachedServices();
  } catch (...) {
    cached.reset();  // an unreadable kept list settles nothing
  }
  std::vector<ActiveServiceList> kept;
  if (cached) {
    ActiveServiceList list;
    for (const ActiveServicePtr& service : cached->services) {
      if (service && !service->isFree()) list.push_back(service);
    }
    kept.push_back(std::move(list));
  }
  if (self->_lastRead && self->_lastRead->accountRevision == MyAPI::accountRevision().value()) {
    kept.push_back(self->_lastRead->services);
  }
  for (const ActiveServiceList& list : kept) {
    try {
      co_return _pickService(list, asked);
    } catch (const CliError&) {
      // the next list, or the fresh list decides with its own answer
    }
  }
  co_return nullptr;
}

// ---- commands

async::Future<CliStatus> AppCliControlBackend::status() { return statusTask(shared_from_this()); }

async::Task<CliStatus> AppCliControlBackend::statusTask(Self self) {
  const ConnectionStatus tunnel = co_await MyVPN::status();
  // A connect that is still on its way is reported as connecting from the moment it was
  // taken, for the service it connects, whatever the engines read meanwhile.
  std::optional<MyVPN::PendingConnect> pending = MyVPN::pendingConnect();
  if (self->_launched && (pending || self->_launched->answer.isReady())) self->_launched.reset();
  if (!pending && self->_launched) {
    pending = MyVPN::PendingConnect{.serviceId = self->_launched->serviceId, .protocol = self->_launched->protocol};
  }
  const std::optional<std::string> activeId =
      pending && pending->serviceId ? pending->serviceId : MyVPN::state().activeServiceId;
  ActiveServicePtr cached;
  if (activeId) cached = co_await _cachedService(self, *activeId);
  // A free session's service is kept in no list and names no place of its own.
  std::optional<std::string> freeLocation;
  if (activeId && !cached) freeLocation = co_await _freeLocation(self, *activeId);

  CliStatus status;
  if (pending) {
    status.state = "connecting";
    status.service = activeId;
    if (cached) {
      status.serviceName = _serviceName(*cached);
      status.endpoint = nonEmpty(cached->ipv4());
      status.location = nonEmpty(cached->locationLabel());
    } else {
      status.location = freeLocation;
    }
    status.protocol = std::string(backendName(pending->protocol.value_or(MyVPN::state()._selectedProtocol)));
    status.signedIn = self->_sources.signedIn();
    status.email = self->email();
    co_return status;
  }
  switch (tunnel) {
    case ConnectionStatus::connecting:
      status.state = "connecting";
      break;
    case ConnectionStatus::connected:
    case ConnectionStatus::disconnecting:
      status.state = "connected";
      break;
    case ConnectionStatus::disconnected: {
      const std::optional<ConnectResult>& last = MyVPN::state().lastConnectResult;
      status.state = last && !last->succeeded() ? "failed" : "disconnected";
      break;
    }
    case ConnectionStatus::unknown:
      status.state = "disconnected";
      break;
  }
  status.service = activeId;
  if (cached) {
    status.serviceName = _serviceName(*cached);
    status.endpoint = nonEmpty(cached->ipv4());
    status.location = nonEmpty(cached->locationLabel());
  } else {
    status.location = freeLocation;
  }
  if (status.state == "failed") {
    status.protocol = std::string(backendName(failedConnectKind()));
    status.lastError = lastConnectFailureText(cached.get());
  } else if (status.state != "disconnected") {
    // The kind of the tunnel that runs: the selection may have moved on meanwhile (a services
    // refresh sets it back to the service's preferred kind).
    status.protocol =
        std::string(backendName(MyVPN::activeProtocolType().value_or(MyVPN::state()._selectedProtocol)));
  }
  status.signedIn = self->_sources.signedIn();
  if ((status.state == "failed" || status.state == "disconnected") && status.signedIn) {
    // The kind the last connect used (or the user picked) carries over to a connect that
    // names none, as far as the service offers it.
    std::optional<VPNProtocolType> next = MyVPN::state()._selectedProtocol;
    if (cached && next) next = VPNProtocolFactory::resolvePreferredProtocol(*cached, *next);
    if (next) status.nextProtocol = std::string(backendName(*next));
  }
  status.email = self->email();
  co_return status;
}

async::Future<CliAccount> AppCliControlBackend::account() { return accountTask(shared_from_this()); }

async::Task<CliAccount> AppCliControlBackend::accountTask(Self self) {
  if (!self->_sources.signedIn()) co_return CliAccount{false, std::nullopt, kStoreSignedOut};
  DataOrFailure<AccountInfo> info = co_await self->_sources.accountInfo();
  if (info.isSuccess() && info.data()) self->_emailMemo.remember(info.data()->email(), self->_executor.now());
  co_return CliAccount{true, self->email(), kStoreSignedIn};
}

async::Future<std::vector<CliService>> AppCliControlBackend::services() { return servicesTask(shared_from_this()); }

async::Task<std::vector<CliService>> AppCliControlBackend::servicesTask(Self self) {
  const ActiveServiceList list = co_await self->_requireServices();
  const std::optional<std::string> activeId = MyVPN::state().activeServiceId;
  std::vector<CliService> out;
  for (const ActiveServicePtr& service : list) {
    CliService record;
    record.id = service->id();
    record.name = _serviceName(*service);
    record.location = nonEmpty(service->locationLabel());
    record.host = nonEmpty(service->ipv4());
    record.expires = nonEmpty(service->renewalDate());
    for (VPNProtocolType type : VPNProtocolFactory::declaredProtocolsForService(*service)) {
      record.protocols.emplace_back(backendName(type));
    }
    record.current = activeId && *activeId == service->id();
    out.push_back(std::move(record));
  }
  co_return out;
}

async::Future<std::vector<CliProtocolEntry>> AppCliControlBackend::protocols() {
  std::vector<CliProtocolEntry> out;
  const bool draxoMissing = _sources.draxoNativeMissing();
  for (std::string_view name : kProtocolOrder) {
    const std::optional<VPNProtocolType> type = kindOfBackendName(name);
    if (!type) continue;
    CliProtocolEntry entry;
    entry.name = std::string(name);
    entry.title = std::string(displayName(*type));
    entry.available = VPNProtocolFactory::isProtocolSupportedOnPlatform(*type) &&
                      !(*type == VPNProtocolType::korvelDraxo && draxoMissing);
    if (!entry.available) entry.reason = kNoEngine;
    entry.engine = engineFor(name);
    out.push_back(std::move(entry));
  }
  return async::makeReadyFuture(std::move(out));
}

async::Future<CliStatus> AppCliControlBackend::connect(CliConnectRequest request) {
  return connectTask(shared_from_this(), std::move(request));
}

async::Task<CliStatus> AppCliControlBackend::connectTask(Self self, CliConnectRequest request) {
  if (request.configText) co_return co_await _connectRawProfile(self, *request.configText, request.wait);

  // A connect that does not wait answers at once: the service comes from a kept list (the
  // app's, or the services this channel read last) when one knows it, since a fresh read may
  // have to wait until a tunnel that is moving meanwhile is up again.
  ActiveServicePtr service;
  if (!request.wait && request.service) service = co_await _keptService(self, *request.service);
  if (!service) {
    const ActiveServiceList list = co_await self->_requireServices();
    service = _pickService(list, request.service);
  }
  const std::optional<VPNProtocolType> protocol = _pickProtocol(request.protocol);
  async::Future<bool> up = MyVPN::connectService(service, protocol, request.draxoMode, true);
  if (!request.wait) {
    // The connect runs on; its outcome shows in later statuses. Until the controller shows it
    // (its start may first wait for a move), the status reports it as this answer does.
    self->_launched = LaunchedConnect{service->id(), protocol, up};
    up.ignore();
    co_return connectingStatus(*service, protocol.value_or(MyVPN::state()._selectedProtocol), self->_sources.signedIn(),
                               self->email());
  }
  const bool ok = co_await up;
  if (!ok) co_return co_await _answerTakenOver(self, service, protocol);
  co_return co_await statusTask(self);
}

// A connect answers false also when a newer request took it over (the same press twice, or
// two clients asking at once). The newer one then decides: while it connects the same
// service this request waits for it and shares its outcome, a takeover by another service is
// said as such, and only a connect that nobody took over failed by itself.
async::Task<CliStatus> AppCliControlBackend::_answerTakenOver(Self self, ActiveServicePtr service,
                                                              std::optional<VPNProtocolType> protocol) {
  auto newerConnects = [&service] {
    const std::optional<PendingConnect> newer = MyVPN::pendingConnect();
    return newer && newer->serviceId == service->id();
  };
  if (newerConnects()) {
    async::Completer<void> settled;
    async::ListenerHandle listening = MyVPN::connectActivity().addScopedListener([&] {
      if (!newerConnects()) settled.tryComplete();
    });
    if (!newerConnects()) settled.tryComplete();
    co_await settled.future();
  } else if (MyVPN::pendingConnect()) {
    throw CliError("superseded", "another connect request took over before this one finished");
  }
  const async::Future<ConnectionStatus> reading = MyVPN::status();
  const ConnectionStatus tunnel = co_await reading;
  if (tunnel == ConnectionStatus::connected && MyVPN::state().activeServiceId == service->id()) {
    co_return co_await statusTask(self);
  }
  throw CliError("tunnel_failed", _connectFailureMessage(*service, protocol));
}

async::Task<CliStatus> AppCliControlBackend::_connectRawProfile(Self self, std::string profile, bool wait) {
  if (!VPNProtocolFactory::isValidWireGuardConfig(profile)) {
    throw CliError("not_supported",
                   "the Windows app can only raise a profile handed to it directly when it is a WireGuard/AmneziaWG "
                   "one; connect the others by naming the VPN they belong to");
  }
  async::Future<bool> up = MyVPN::connect(crypto::base64Encode(crypto::asBytes(profile)));
  if (!wait) {
    up.ignore();
    CliStatus status;
    status.state = "connecting";
    status.protocol = "wireguard";
    status.signedIn = self->_sources.signedIn();
    co_return status;
  }
  const bool ok = co_await up;
  if (!ok) throw CliError("tunnel_failed", "the tunnel did not come up with that profile");
  co_return co_await statusTask(self);
}

async::Future<void> AppCliControlBackend::disconnect() { return disconnectTask(shared_from_this()); }

async::Task<> AppCliControlBackend::disconnectTask(Self self) {
  const ConnectionStatus tunnel = co_await MyVPN::status();
  // A connect still on its way is stopped too: the stop supersedes it.
  if (tunnel == ConnectionStatus::disconnected && !MyVPN::pendingConnect()) {
    throw CliError("not_running", "nothing is connected");
  }
  const async::Future<bool> stop = MyVPN::disconnect({.source = DisconnectSource::cli});
  int intent = MyVPN::state().intentRevision;
  self->_newestStop = NewestStop{intent, stop};
  bool down = co_await stop;
  // A stop that a newer one of this controller took over answers as that one does.
  while (!down && self->_newestStop && self->_newestStop->intent > intent) {
    const NewestStop newer = *self->_newestStop;
    intent = newer.intent;
    down = co_await newer.down;
  }
  // The answer says that the tunnel is down, not only that the controller's own stop ended;
  // a stop that something else took over (a connect, the window's stop) says what it left.
  bool stillUp = !down;
  if (down || MyVPN::state().intentRevision != intent) {
    const async::Future<ConnectionStatus> reading = MyVPN::status();
    stillUp = tunnelUp(co_await reading);
  }
  if (stillUp) throw CliError("tunnel_failed", "the tunnel did not come down; the app still sees it as up");
}

async::Future<CliStatus> AppCliControlBackend::reconnect() { return reconnectTask(shared_from_this()); }

async::Task<CliStatus> AppCliControlBackend::reconnectTask(Self self) {
  const std::optional<std::string> activeId = MyVPN::state().activeServiceId;
  if (!activeId) throw CliError("not_running", "there is nothing to reconnect to");
  const VPNProtocolType protocol = MyVPN::state()._selectedProtocol;
  const std::optional<std::string> mode = self->_sources.draxoConnectionModeFor(*activeId);
  (void)co_await MyVPN::disconnect({.source = DisconnectSource::cli});
  const ActiveServiceList list = co_await self->_requireServices();
  const ActiveServicePtr service = _pickService(list, activeId);
  const bool ok = co_await MyVPN::connectService(service, protocol, mode, true);
  if (!ok) throw CliError("tunnel_failed", _connectFailureMessage(*service, protocol));
  co_return co_await statusTask(self);
}

async::Future<std::vector<CliDevice>> AppCliControlBackend::devices() { return devicesTask(shared_from_this()); }

async::Task<std::vector<CliDevice>> AppCliControlBackend::devicesTask(Self self) {
  self->_requireSignedIn();
  DataOrFailure<std::vector<AccountSession>> answer = co_await self->_sources.accountSessions();
  if (!answer.isSuccess()) throw CliError("upstream_error", *answer.message());
  if (!answer.data()) throw CliError("upstream_error", kNoAnswer);
  std::vector<CliDevice> out;
  for (const AccountSession& session : *answer.data()) out.push_back(CliDevice{session});
  co_return out;
}

async::Future<void> AppCliControlBackend::revokeDevice(std::int64_t id) { return revokeDeviceTask(shared_from_this(), id); }

async::Task<> AppCliControlBackend::revokeDeviceTask(Self self, std::int64_t id) {
  self->_requireSignedIn();
  DataOrFailure<> answer = co_await self->_sources.revokeAccountSession(id);
  if (!answer.isSuccess()) throw CliError("upstream_error", *answer.message());
}

async::Future<std::int64_t> AppCliControlBackend::revokeOtherDevices() { return revokeOthersTask(shared_from_this()); }

async::Task<std::int64_t> AppCliControlBackend::revokeOthersTask(Self self) {
  self->_requireSignedIn();
  DataOrFailure<int> answer = co_await self->_sources.revokeOtherAccountSessions();
  if (!answer.isSuccess()) throw CliError("upstream_error", *answer.message());
  if (!answer.data()) throw CliError("upstream_error", "the account refused to sign the other devices out");
  co_return std::int64_t{*answer.data()};
}

// ---- status events

async::Stream<CliStatus> AppCliControlBackend::statusChanges() {
  if (!_statusChanges) {
    // The hooks reach the backend weakly: the controller must not keep it alive.
    std::weak_ptr<AppCliControlBackend> weak = weak_from_this();
    async::StreamOptions options;
    options.broadcast = true;
    options.onListen = [weak] {
      if (auto self = weak.lock()) self->_watch();
    };
    options.onCancel = [weak] {
      if (auto self = weak.lock()) self->_unwatch();
    };
    _statusChanges.emplace(_executor, std::move(options));
  }
  return _statusChanges->stream();
}

void AppCliControlBackend::_watch() {
  if (_watchTimer.isActive()) return;  // a broadcast stream calls this for every listener
  _lastEmitted.reset();
  std::weak_ptr<AppCliControlBackend> weak = weak_from_this();
  _revisionListener = MyVPN::connectionRevision().addScopedListener([weak] { _emitIfChanged(weak).ignore(); });
  _activityListener = MyVPN::connectActivity().addScopedListener([weak] { _emitIfChanged(weak).ignore(); });
  _watchTimer = async::Timer::periodic(_executor, kWatchPeriod, [weak] { _emitIfChanged(weak).ignore(); });
}

void AppCliControlBackend::_unwatch() {
  _watchTimer.cancel();
  _revisionListener.reset();
  _activityListener.reset();
}

async::Task<> AppCliControlBackend::_emitIfChanged(std::weak_ptr<AppCliControlBackend> weak) {
  Self self = weak.lock();
  if (!self) co_return;
  const CliStatus status = co_await statusTask(self);
  if (!self->_statusChanges || !self->_watchTimer.isActive()) co_return;
  std::string text = cliCompactJson(status.toJson());
  if (self->_lastEmitted == text) co_return;
  self->_lastEmitted = std::move(text);
  self->_statusChanges->add(status);
}

}  // namespace korvel::app
