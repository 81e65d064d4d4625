#include "app/main/service_wiring.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/features/assistant/zel_workspace.h"
#include "app/features/business/corporate_activity_notice.h"
#include "app/features/business/corporate_tunnel_stop_notice.h"
#include "app/features/nopay/auth/nopay_auth_headers_interceptor.h"
#include "app/features/nopay/doors/door/nopay_door_settings.h"
#include "app/features/nopay/end_tap/nopay_end_tap.h"
#include "app/localization/app_texts.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/blocked_sites/open_location_split_editor.h"
#include "app/services/split_blocked_sites/split_blocked_sites.h"
#include "app/services/business/corporate_activity_consent.h"
#include "app/services/connection/draxo_tunnel/corporate_stop_listener.h"
#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/inbox/inbox_sync.h"
#include "app/services/notifications/push/app_badge.h"
#include "app/widgets/settings/location_split/location_split_section.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/checkout/checkout_open_policy.h"
#include "app/services/account/login_approval_pending.h"
#include "app/services/call_results/handled_failure_record.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/pending_actions/change_ip_link_action.h"
#include "app/main/service_renewal_screen.h"
#include "app/main/update_settings.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/draxo/failure/draxo_diagnostics.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/analytics/diagnostic_event_journal.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/artifact_export/protocol_artifact_exporter.h"
#include "app/services/installed_apps/installed_apps.h"
#include "app/services/outside_servers/external_server_links.h"
#include "app/services/local_stores/desktop_autostart.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/reconnect_hold_adapter.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/speed_test/speed_point_leases.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/services/trust/tls_trust_anchors.h"
#include "app/services/connection/connection_state.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/update/app_update_flow.h"
#include "app/services/update/check/update_endpoints.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "app/widgets/dialogs/change_ip_service_choice.h"
#include "app/widgets/notice_shown_sink.h"
#include "app/widgets/ui_diagnostics.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/io/net/host_resolver.h"

namespace korvel::app {

namespace {

std::unique_ptr<SessionStore>& sessionSlot() {
  // Never destroyed: refreshes still in flight when the engine stops may name it.
  static auto* slot = new std::unique_ptr<SessionStore>;
  return *slot;
}

std::unique_ptr<ConnectionState>& connectionStateSlot() {
  // Never destroyed: the controller's work still in flight when the engine stops names it.
  static auto* slot = new std::unique_ptr<ConnectionState>;
  return *slot;
}

// Sign-out of an account: its kept free allocation goes, then its own Draxo device key. Each
// is tried whatever the other did; the first failure is passed on.
toolkit::async::Task<void> forgetAccountDraxo(std::string owner) {
  std::exception_ptr failed;
  // Every cached Draxo profile goes stale; the removal runs on without being waited for.
  (void)DraxoProfileCache::invalidateAll();
  try {
    toolkit::async::Future<void> kept = FreeVpnConnection::forgetKept();
    co_await kept;
  } catch (...) {
    failed = std::current_exception();
  }
  if (!owner.empty()) {
    try {
      toolkit::async::Future<void> forgetting = DraxoIdentityStore::forget(owner);
      co_await forgetting;
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
}

// What goes once the account left the device (sign-out, an additional account, deletion):
// the remembered tunnel wish, the automatic restore (bounded) and, not waited for, the
// service configurations.
toolkit::async::Task<void> afterAccountLeft(std::string reason) {
  (void)VpnDesiredState::forget(reason);
  try {
    toolkit::async::Future<void> dropping = MyVPN::dropAutoRestoreBounded(reason);
    co_await dropping;
  } catch (...) {
    log::debug("SESSION", "auto-restore not dropped: " + toolkit::async::describe(std::current_exception()));
  }
  (void)ServiceConfigurationCache::instance().clear();
}

std::vector<std::string> hostsOf(const std::vector<std::string>& urls) {
  std::vector<std::string> hosts;
  for (const std::string& url : urls) {
    std::string host = hostOf(url);
    if (!host.empty()) hosts.push_back(std::move(host));
  }
  return hosts;
}

// Every host the app reaches of its own accord, each once: the built-in API bases, the
// website's built-in origins (of the site context in place), the test drive's built-in doors
// under both parent domains (the API client's transports carry them) and the update bucket
// and site mirror.
std::vector<std::string> builtInHosts(const ApiHostSettings& api) {
  std::vector<std::string> hosts;
  appendUnique(hosts, hostsOf(BuiltInBases::from(api).all()));
  appendUnique(hosts, hostsOf(SiteEndpoint::builtInOrigins()));
  appendUnique(hosts, NopayDoorSettings::from(api).builtInFallbackHosts());
  const UpdateEndpoints updates;
  appendUnique(hosts, hostsOf({updates.bucketOrigin, updates.mirrorOrigin}));
  return hosts;
}

void wireEndpoints(const ServiceWiring& w) {
  TlsTrustAnchors::installIntoDefaultContext();
  w.backend.trustInDefaultContext();

  ApiEndpointContext api;
  api.executor = w.executor;
  api.domainConfig = DomainConfig::bases();
  api.wrapTransport = [](TransportPtr plain) -> TransportPtr { return std::make_shared<ReconnectHoldAdapter>(std::move(plain)); };
  SiteEndpointContext site;
  site.executor = w.executor;
  SiteEndpoint::setContext(site);
  const std::vector<std::string> hosts = builtInHosts(api.hosts);
  api.curl.connectTo = w.backend.connectTo(hosts);
  site.curl.connectTo = api.curl.connectTo;
  // The connection check's name probes see the hosts as the clients reach them.
  ConnectionCheck::configure({.fixedAddresses = w.backend.fixedAddresses(hosts)});
  ApiEndpoint::setContext(std::move(api));
  // An earlier run's API client sends through a transport on that run's loop, gone with its
  // engine: the run's first request builds the client anew on this context.
  MyAPI::dropHttpClient();
  SiteEndpoint::setContext(std::move(site));
  DomainConfig::setContext(DomainConfigContext{.executor = w.executor});
}

void wireAccount(const ServiceWiring& w) {
  sessionSlot() = std::make_unique<SessionStore>(SessionStore::Options{
      .storage = w.secureStorage,
      .files = w.files,
      .folder = w.supportFolder,
  });
  TokenRefresh::setContext({
      .session = sessionSlot().get(),
      .forgetTunnelWish = [](const std::string& reason) { VpnDesiredState::forget(reason).ignore(); },
      .recordDiagnostic = [](const std::string& event, const json::Json& fields) {
        ClientDiagnostics::recordEvent(event, fields);
      },
  });
  TokenRefresh::install();

  ClientIdentity::setPackageInfoSource([package = w.package] { return toolkit::async::makeReadyFuture(package); });
  if (w.texts) {
    auto texts = w.texts;
    setAppTexts([texts](std::string_view key) {
      const std::shared_ptr<const toolkit::l10n::Localizations> current = texts();
      return current ? current->tr(key) : std::string(key);
    });
    MyAPI::hooks().languageCode = [texts] {
      const std::shared_ptr<const toolkit::l10n::Localizations> current = texts();
      return current ? current->languageCode() : std::string();
    };
  }
  MyApiHooks& hooks = MyAPI::hooks();
  hooks.session = sessionSlot().get();
  hooks.afterSignIn = [] { (void)ServiceConfigurationCache::instance().clear(); };
  // What the app keeps for the account's Draxo identity: the free tier's kept allocation and
  // the account's device key. The hook runs while the outgoing session's token is still set.
  hooks.forgetDraxoIdentity = [] {
    std::string owner = MyAPI::auth() ? MyAPI::_accessTokenOwner(MyAPI::accessToken) : std::string();
    return toolkit::async::Future<void>(forgetAccountDraxo(std::move(owner)));
  };
  hooks.afterSignOut = [](const std::string& reason) { return toolkit::async::Future<void>(afterAccountLeft(reason)); };
  hooks.handOverDiagnostics = [] { return ClientDiagnostics::handOverBeforeAccountChange(); };
  hooks.reconnectHoldGate = [](const std::string& url) { return ReconnectHold::gate(url); };
  hooks.reconnectHoldReleased = [] { return ReconnectHold::whenReleased(); };
  hooks.inReconnectHoldOwnerZone = [] { return ReconnectHold::inOwnerZone(); };
  hooks.deviceIdForLoginApproval = [] { return TrialOfferAnalytics::deviceId(); };
  hooks.testDriveHeaders = std::make_shared<NopayAuthHeadersInterceptor>();
  LoginApprovalPending::setActionRecorder([](const std::string& action, const json::Json& properties) {
    AppActionEvents::send(action, properties);
  });
  CheckoutOpenPolicy::instance().setCurrentRevision([] { return MyAPI::accountRevision().value(); });
  LocalStoreContext::set({
      .localUtcOffset = w.localUtcOffset,
      .accountKey = []() -> std::optional<std::string> {
        std::string owner = MyAPI::auth() ? MyAPI::_accessTokenOwner(MyAPI::accessToken) : std::string();
        if (owner.empty()) return std::nullopt;
        return owner;
      },
      .accountRevision = &MyAPI::accountRevision(),
  });
}

// The client's diagnostics: every API request's record and back-off report, the server clock
// hints of the answers' dates, and the records of handled failures.
void wireDiagnostics() {
  MyApiHooks& hooks = MyAPI::hooks();
  hooks.requestStarted = [](const toolkit::http::RequestOptionsPtr& options) { ClientDiagnostics::requestStarted(options); };
  hooks.requestFinished = [](const toolkit::http::RequestOptionsPtr& options,
                             const std::optional<toolkit::http::Response>& response, const std::exception_ptr& failure) {
    ClientDiagnostics::requestFinished(options, response, failure);
  };
  hooks.deferAuthRetry = [](const toolkit::http::RequestOptionsPtr& options) { ClientDiagnostics::deferAuthRetry(options); };
  hooks.attemptFailed = [](const toolkit::http::RequestOptionsPtr& options, const toolkit::http::HttpException& failure,
                           const std::string& originClass) {
    ClientDiagnostics::attemptFailed(options, failure, originClass);
  };
  hooks.observeHttpDate = [](const std::string& date, const std::optional<std::string>& age) {
    DraxoVPNProtocol::observeHttpDateHeader(date, age);
  };
  setHandledFailureHooks({
      .record = [](const std::string& event, const json::Json& parameters, const std::exception_ptr& cause) {
        ClientDiagnostics::record(event, parameters, ClientDiagnostics::forFailure(cause)).ignore();
      },
      .networkFailureReported = [](const std::exception_ptr& cause) { return ClientDiagnostics::networkFailureReported(cause); },
  });
  UiDiagnostics::setRecorder([](const UiDiagnosticEvent& e) { ClientDiagnostics::record(e.name, e.properties); });
  setNoticeShownSink([](const NoticeReport& notice) {
    AppActionEvents::send("ui_notice_shown", noticeShownProps(notice, ClientDiagnostics::context()), /*anywhere=*/true);
  });
}

void wireStores(const ServiceWiring& w) {
  ServiceConfigurationCache::instance().configure({.files = w.files, .folder = w.supportFolder});
  ActiveServicesCacheService::instance().configure({
      .files = w.files,
      .storage = w.secureStorage,
      .folder = w.supportFolder,
      .session = &MyApiAccountClient::instance(),
  });
  ExternalServerLinks::instance().configure(w.secureStorage);
  FreeVpnConnection::configure({.files = w.files, .folder = w.supportFolder});
  DraxoIdentityStore::configure({.storage = w.secureStorage});
  SpeedRecovery::configure({.storage = w.secureStorage});
  KorvelOutboundLinks::setContext({.launcher = w.launcher});
  UpdateEndpoints updates = updateEndpointsFromEnvironment(w.backend);
  updates.transport.connectTo = w.backend.connectTo(builtInHosts(ApiHostSettings{}));
  UpdateEndpoints::set(std::move(updates));
  AppUpdateFlow::configure({.messenger = w.messenger, .supportFolder = w.supportFolder});
  DesktopAutostart::install(w.messenger);
  ProtocolArtifactExporter::install(w.messenger);
  AndroidInstalledApps::install(w.messenger);
  NopayEndTap::setRootNavigator([] { return zelNavigatorKey()->currentState<toolkit::ui::NavigatorState>(); });
  ChangeIpAction::setScreen({.rootNavigator = [] { return zelNavigatorKey()->currentState<toolkit::ui::NavigatorState>(); },
                             .openServerSettings = &ServerSettingsPage::openInChangeIpMode});
  changeIpPickService = &askChangeIpService;
  ServiceRenewalAction::setScreen(serviceRenewalScreen());
  CorporateActivityNotice::setRootNavigator(
      [] { return zelNavigatorKey()->currentState<toolkit::ui::NavigatorState>(); });
  CorporateActivityConsent::setPrompt(&CorporateActivityNotice::prompt);
  setCorporateStopListener(&CorporateTunnelStopNotice::show);
}

// The Windows engine driver talks to the runner's "com.korvelvpn.vpn" over the messenger and
// pauses on the app's loop.
void wireDrivers(const ServiceWiring& w) {
  WindowsVPNProtocol::configure({.messenger = w.messenger, .executor = w.executor});
  // The connection telemetry's excerpts and stop reasons come from the tunnel core's journal,
  // read over the runner's Draxo channel (no journal while no Draxo engine is configured).
  ConnectionEvents::sources().readJournal = []() -> toolkit::async::Future<std::vector<std::string>> {
    toolkit::channels::BinaryMessenger* messenger = DraxoVPNProtocol::configuration().messenger;
    if (messenger == nullptr) return toolkit::async::makeReadyFuture(std::vector<std::string>{});
    return DraxoDiagnostics::lines(DraxoVPNProtocol::kChannel, *messenger);
  };
}

// The blocked sites page: the tunnel core's history over the runner's Draxo channel, and its
// way to the split editor (whose folder opens the page, so the page cannot include it).
// The editor's opener reads the context before its first wait.
toolkit::async::Task<> openSplitEditorFromBlockedSites(toolkit::ui::BuildContext& context, AccountRequestScope scope,
                                                       CurrencyTest isCurrent) {
  toolkit::async::Task<std::optional<LocationSplitConfig>> editing =
      openLocationSplitRoutes(context, std::move(isCurrent), {}, std::move(scope));
  co_await editing;
}

// The inbox's refreshes and mark-all write the unread count to the app badge.
void wireInbox() {
  InboxSync::badgeWriter() = [] { return AppBadge::assertNow(); };
}

void wireBlockedSites(const ServiceWiring& w) {
  SplitBlockedSites::configure({.messenger = w.messenger});
  // Block-rule notices: their native exchange, and the taps on them the notifier hands over.
  BlockedOsNotifications::configure({.messenger = w.messenger});
  LocalNotifier::setBlockedTapHandler(&BlockedOsNotifications::handleTap);
  setLocationSplitEditorLoader([](toolkit::ui::BuildContext& context, AccountRequestScope scope, CurrencyTest isCurrent) {
    return openSplitEditorFromBlockedSites(context, std::move(scope), std::move(isCurrent)).future();
  });
}

// The reconnect hold: the runner's hold channel, the clock of its deadlines and the name
// lookups of the hold's nodes.
void wireReconnectHold(const ServiceWiring& w) {
  ReconnectHold::configure({
      .messenger = w.messenger,
      .executor = w.executor,
      .lookup = [](std::string host) {
        // Never destroyed: a lookup may still be in flight when the engine stops.
        static auto* resolver = new toolkit::io::net::HostResolver(1);
        return resolver->resolve(std::move(host));
      },
  });
}

}  // namespace

void wireServices(const ServiceWiring& wiring) {
  // The controller's state first: the later steps' services may reach the controller.
  connectionStateSlot() = std::make_unique<ConnectionState>();
  installConnectionState(connectionStateSlot().get());
  wireReconnectHold(wiring);
  wireEndpoints(wiring);
  wireAccount(wiring);
  wireDiagnostics();
  // The diagnostic event journal's folder.
  if (wiring.supportFolder) {
    DiagnosticEventJournal::setSupportFolder([folder = wiring.supportFolder] { return std::filesystem::path(folder()); });
  }
  wireStores(wiring);
  wireDrivers(wiring);
  wireBlockedSites(wiring);
  wireInbox();
}

SessionStore* appSessionStore() { return sessionSlot().get(); }

ConnectionState* appConnectionState() { return connectionStateSlot().get(); }

}  // namespace korvel::app
