#include "app/main/root/my_app.h"

#include <any>
#include <exception>
#include <utility>

#include "app/features/assistant/zel_workspace.h"
#include "app/main/root/app_route_table.h"
#include "app/main/root/session_root.h"
#include "app/main/theme/app_theme.h"
#include "app/pages/business/business_accept_page.h"
#include "app/pages/device_link/device_link_page.h"
#include "app/pages/outside_server_import/external_server_import_page.h"
#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/gifts/gift_redeem_page.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/utils/call_hook.h"
#include "app/utils/failure_of.h"
#include "app/utils/navigation/fold_regions.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/navigation/route_labels.h"
#include "app/widgets/tv/tv_shell.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

void run(const std::function<void()>& hook) {
  if (hook) hook();
}

// Work started and not waited for: a failure it did not handle itself is logged.
template <class T>
void detach(std::string what, Future<T> work) {
  work.onComplete([what = std::move(what)](const Future<T>& done) {
    if (std::exception_ptr e = done.error()) log::debug("app", what + " failed: " + async::describe(e));
  });
}

Task<> ignoreFailure(Future<void> work) { (void)co_await failureOf(std::move(work)); }

ui::WidgetPtr wrap(const MyAppServices::Wrapper& wrapper, ui::WidgetPtr child) {
  return wrapper ? wrapper(std::move(child)) : child;
}

}  // namespace

std::shared_ptr<ui::StateBase> MyApp::createState() const {
  // The named destinations are in place before the app's first frame can open one.
  defineAppRoutes();
  return std::make_shared<detail::MyAppState>();
}

namespace detail {

MyAppState::Weak MyAppState::weakSelf() { return std::static_pointer_cast<MyAppState>(shared_from_this()); }

bool MyAppState::*MyAppState::flagOf(Link link) const {
  switch (link) {
    case Link::gift:
      return &MyAppState::_openingGift;
    case Link::businessInvite:
      return &MyAppState::_openingBusinessInvite;
    case Link::deviceLink:
      return &MyAppState::_openingDeviceLink;
    case Link::externalServer:
      break;
  }
  return &MyAppState::_openingExternalServer;
}

const PendingLinkSource& MyAppState::sourceOf(Link link) const {
  switch (link) {
    case Link::gift:
      return services().gift;
    case Link::businessInvite:
      return services().businessInvite;
    case Link::deviceLink:
      return services().deviceLink;
    case Link::externalServer:
      break;
  }
  return services().externalServer;
}

Future<ui::NavigatorState*> MyAppState::waitForNavigator() const {
  return callHook<ui::NavigatorState*>(services().waitForRootNavigator);
}

// ---- life ----

void MyAppState::initState() {
  _binding = &ui::WidgetsBinding::of(context());
  _binding->addObserver(this);
  const MyAppServices& s = services();

  _observers.push_back(zelRouteObserver());
  if (s.extraNavigatorObservers) {
    for (ui::NavigatorObserverPtr& observer : s.extraNavigatorObservers()) {
      if (observer) _observers.push_back(std::move(observer));
    }
  }
  Weak weak = weakSelf();
  _screenEntry = ui::OverlayEntry::make({.builder = [weak](ui::BuildContext& context) -> ui::WidgetPtr {
                                           std::shared_ptr<MyAppState> me = weak.lock();
                                           if (!me || !me->mounted()) return ui::SizedBox::shrink();
                                           return me->screen(context);
                                         },
                                         .debugLabel = "application screen"});

  auto listen = [this, weak](async::ChangeNotifier* notifier, void (MyAppState::*listener)()) {
    if (notifier == nullptr) return;
    _listeners.push_back(notifier->addScopedListener([weak, listener] {
      if (std::shared_ptr<MyAppState> me = weak.lock(); me && me->mounted()) ((*me).*listener)();
    }));
  };

  listen(s.freeTier, &MyAppState::_openFreePage);
  _wirePushSignOut();
  _startTokenRefreshTimer();
  listen(s.shareInvite.notifier, &MyAppState::_onShareToken);
  listen(s.externalServer.notifier, &MyAppState::_onExternalServer);
  listen(s.businessInvite.notifier, &MyAppState::_onBusinessInvite);
  listen(s.purchaseLink, &MyAppState::_openPurchaseLink);
  _openPurchaseLink();
  _openPendingBusinessInvite();
  listen(s.gift.notifier, &MyAppState::_onGiftCode);
  _openPendingGift();
  listen(s.deviceLink.notifier, &MyAppState::_onDeviceLinkCode);

  _binding->addPostFrameCallback([weak](time::MonoTime) {
    if (std::shared_ptr<MyAppState> me = weak.lock(); me && me->mounted()) me->afterFirstFrame();
  });
}

void MyAppState::afterFirstFrame() {
  const MyAppServices& s = services();
  _openFreePage();
  _openPendingShare();
  _openPendingExternalServer();
  _openPendingDeviceLink();
  detach("login approval check", callHook(s.checkLoginApproval));
  if (s.traySupported && s.traySupported() && s.initializeTray) {
    detach("tray", s.initializeTray(s.launchArguments));
  }
}

void MyAppState::dispose() {
  if (_binding) _binding->removeObserver(this);
  _listeners.clear();
  _tokenRefreshTimer.cancel();
}

// ---- tokens and push ----

void MyAppState::_startTokenRefreshTimer() {
  _tokenRefreshTimer.cancel();
  MyAppServices::Step refresh = services().refreshTokenOnce;
  _tokenRefreshTimer = async::Timer::periodic(_binding->executor(), services().tokenRefreshPeriod, [refresh] {
    detach("token refresh", ClientDiagnostics::background([&refresh] { return callHook(refresh); }));
  });
}

void MyAppState::_wirePushSignOut() {
  const MyAppServices& s = services();
  if (!s.installAccountHooks) return;
  MyAppServices::Step unregisterPush = s.unregisterPush;
  MyAppServices::Step registerPush = s.registerPush;
  std::function<std::optional<std::string>()> token = s.currentPushToken;
  s.installAccountHooks([unregisterPush] { return callHook(unregisterPush); },
                        [registerPush] {
                          // A failed registration does not hold up the switch.
                          return ignoreFailure(callHook(registerPush)).future();
                        },
                        [token] {
                          return async::makeReadyFuture(token ? token() : std::optional<std::string>());
                        });
}

// ---- lifecycle ----

void MyAppState::didChangeAppLifecycleState(ui::AppLifecycleState state) {
  const MyAppServices& s = services();
  if (s.recordDiagnostic) s.recordDiagnostic("app_lifecycle", json::Json{{"state", ui::toString(state)}});
  detach("cli control preference", callHook(s.applyCliControlPreference));
  switch (state) {
    case ui::AppLifecycleState::resumed:
      resumed();
      break;
    case ui::AppLifecycleState::paused:
    case ui::AppLifecycleState::hidden:
      _inBackground = true;
      _tokenRefreshTimer.cancel();
      break;
    case ui::AppLifecycleState::detached:
      run(s.stopCliControlServer);
      break;
    case ui::AppLifecycleState::inactive:
      break;
  }
}

void MyAppState::resumed() {
  const MyAppServices& s = services();
  run(s.clearHealthRaceBackoff);
  const bool wasInBackground = _inBackground;
  if (wasInBackground) {
    _inBackground = false;
    if (s.recordAppOpen) detach("app open", s.recordAppOpen(false));
  }
  detach("trial analytics flush", callHook(s.flushTrialAnalytics));
  _startTokenRefreshTimer();
  if (s.resetApiBackoff) s.resetApiBackoff("resume");
  detach("reminders refresh", callHook(s.refreshReminders));
  detach("push registration", callHook(s.registerPush));
  run(s.expireSiteSelection);
  detach("domain configuration refresh", callHook(s.refreshDomainConfig));
  if (wasInBackground) {
    detach("ads attribution", callHook(s.reportAppleAdsAttribution));
    detach("app instance report", callHook(s.reportGa4AppInstance));
  }
  detach("inbox refresh", callHook(s.refreshInbox));
  detach("login approval check", callHook(s.checkLoginApproval));
}

// ---- pending links ----

void MyAppState::_onLink(Link link) {
  run(services().showMainWindow);
  const PendingLinkSource& source = sourceOf(link);
  if (source.announced && source.announced()) _openPending(link);
}

void MyAppState::_onShareToken() {
  run(services().showMainWindow);
  if (services().shareInvite.announced && services().shareInvite.announced()) _openPendingShare();
}

void MyAppState::_openPending(Link link) {
  bool MyAppState::*flag = flagOf(link);
  if (this->*flag) return;
  this->*flag = true;
  settle(weakSelf(), flag, openPendingTask(weakSelf(), link).future());
}

Task<> MyAppState::settle(Weak weak, bool MyAppState::*flag, Future<void> work) {
  const std::exception_ptr failure = co_await failureOf(std::move(work));
  if (std::shared_ptr<MyAppState> me = weak.lock()) (*me).*flag = false;
  if (failure) std::rethrow_exception(failure);
}

Task<MyAppState::LiveNavigator> MyAppState::awaitLiveNavigator(Weak weak) {
  Future<ui::NavigatorState*> waiting;
  if (std::shared_ptr<MyAppState> me = weak.lock()) {
    waiting = me->waitForNavigator();
  } else {
    co_return LiveNavigator{};
  }
  ui::NavigatorState* navigator = co_await waiting;
  std::shared_ptr<MyAppState> me = weak.lock();
  if (!me || !me->mounted() || navigator == nullptr) co_return LiveNavigator{};
  if (me->services().rootNavigator) navigator = me->services().rootNavigator();
  if (navigator == nullptr) co_return LiveNavigator{};
  co_return LiveNavigator{std::move(me), navigator};
}

Task<> MyAppState::openPendingTask(Weak weak, Link link) {
  Future<std::optional<std::string>> read;
  if (std::shared_ptr<MyAppState> me = weak.lock()) {
    read = callHook(me->sourceOf(link).pending);
  } else {
    co_return;
  }
  const std::optional<std::string> value = co_await read;
  if (!value) co_return;

  LiveNavigator live = co_await awaitLiveNavigator(weak);
  if (!live.state) co_return;
  std::shared_ptr<MyAppState> me = std::move(live.state);
  ui::NavigatorState* navigator = live.navigator;

  ui::WidgetPtr page;
  const char* route = nullptr;
  switch (link) {
    case Link::gift:
      page = GiftRedeemPage::create({.code = *value, .fromLink = true});
      route = RouteLabels::kGiftRoute;
      break;
    case Link::businessInvite:
      page = BusinessAcceptPage::create({.token = *value});
      route = RouteLabels::kBusinessInviteRoute;
      break;
    case Link::deviceLink:
      page = DeviceLinkPage::create({.code = *value});
      route = RouteLabels::kDeviceLinkRoute;
      break;
    case Link::externalServer:
      page = ExternalServerImportPage::create({.payload = *value});
      route = RouteLabels::kExternalServerRoute;
      break;
  }
  Future<std::any> closed = navigator->push(MyNavigator::rightRoute(route, std::move(page)));
  const PendingLinkSource source = me->sourceOf(link);
  const MyAppServices::Step clear = me->services().clearExternalServer;
  me.reset();
  (void)co_await closed;

  if (link == Link::externalServer) {
    // A newer link that arrived while the page was open stays pending.
    const std::optional<std::string> now = co_await callHook(source.pending);
    if (now == value) co_await callHook(clear);
  }
}

void MyAppState::_openPendingShare() {
  if (_openingShare) return;
  openShareTask(weakSelf());
}

Task<> MyAppState::openShareTask(Weak weak) {
  Future<std::optional<std::string>> read;
  if (std::shared_ptr<MyAppState> me = weak.lock()) {
    read = callHook(me->services().shareInvite.pending);
  } else {
    co_return;
  }
  const std::optional<std::string> token = co_await read;
  std::shared_ptr<MyAppState> me = weak.lock();
  if (!token || !me || !me->mounted() || me->_openingShare || !me->services().acceptSharePage) co_return;
  ui::NavigatorState* navigator = me->services().rootNavigator ? me->services().rootNavigator() : nullptr;
  if (navigator == nullptr) co_return;  // the token stays pending for the next notification
  me->_openingShare = true;
  Future<void> shown;
  try {
    shown = navigator->push(MyNavigator::rightRoute(RouteLabels::kShareRoute, me->services().acceptSharePage(*token)))
                .then([](const std::any&) {});
  } catch (...) {
    shown = async::makeFailedFuture<void>(std::current_exception());
  }
  me.reset();
  co_await settle(weak, &MyAppState::_openingShare, std::move(shown));
}

void MyAppState::_openFreePage() {
  if (_openingFreePage || services().freeTier == nullptr || !services().freeTier->value()) return;
  _openingFreePage = true;
  settle(weakSelf(), &MyAppState::_openingFreePage, openFreePageTask(weakSelf()).future());
}

Task<> MyAppState::openFreePageTask(Weak weak) {
  LiveNavigator live = co_await awaitLiveNavigator(weak);
  if (!live.state) co_return;
  std::shared_ptr<MyAppState> me = std::move(live.state);
  ui::NavigatorState* navigator = live.navigator;
  me->services().freeTier->setValue(false);
  Future<void> opened;
  if (navigator->mounted()) {
    opened = me->services().openPurchaseEntry
                 ? me->services().openPurchaseEntry(navigator->context(), PurchaseEntry::freeLink(), "free_link",
                                                    std::nullopt)
                 : async::makeReadyFuture();
  } else {
    opened = navigator->push(MyNavigator::rightRoute(RouteLabels::kFreeVpnRoute,
                                                     FreeVpnPage::create({.recommended = {}, .placement = "deeplink"})))
                 .then([](const std::any&) {});
  }
  me.reset();
  co_await opened;
}

void MyAppState::_openPurchaseLink() {
  if (_openingPurchaseLink || services().purchaseLink == nullptr || !services().purchaseLink->value()) return;
  run(services().showMainWindow);
  _openingPurchaseLink = true;
  purchaseLinksTask(weakSelf());
}

Task<> MyAppState::purchaseLinksTask(Weak weak) {
  Future<bool> opening = openPurchaseTask(weak).future();
  const std::exception_ptr failure = co_await failureOf(opening);
  std::shared_ptr<MyAppState> me = weak.lock();
  if (me) me->_openingPurchaseLink = false;
  if (failure) std::rethrow_exception(failure);
  // A link that came while the purchase entry was open is opened next. One that found no
  // navigator waits for its next notification.
  if (me && me->mounted() && opening.value()) me->_openPurchaseLink();
}

Task<bool> MyAppState::openPurchaseTask(Weak weak) {
  LiveNavigator live = co_await awaitLiveNavigator(weak);
  if (!live.state) co_return false;
  std::shared_ptr<MyAppState> me = std::move(live.state);
  ui::NavigatorState* navigator = live.navigator;
  const MyAppServices& s = me->services();
  if (!s.purchaseLink->value()) co_return false;
  const std::optional<PendingPurchaseLink> link = s.takePurchaseLink ? s.takePurchaseLink() : std::nullopt;
  if (!link || !navigator->mounted()) co_return false;  // without a live navigator the link is dropped
  Future<void> opened = s.openPurchaseEntry
                            ? s.openPurchaseEntry(navigator->context(), link->entry, link->source, link->link)
                            : async::makeReadyFuture();
  me.reset();
  co_await opened;
  co_return true;
}

// ---- the root ----

ui::WidgetPtr MyAppState::screen(ui::BuildContext& context) const {
  (void)context;
  const MyAppServices& s = services();
  // The first screen: the home screen, a guest's too (it signs in from there).
  ui::WidgetBuilder home = [home = s.home, signedIn = s.signedIn,
                            revision = s.accountRevision](ui::BuildContext&) -> ui::WidgetPtr {
    return SessionRoot::create({.signedIn = signedIn, .accountRevision = revision, .home = home});
  };
  ui::WidgetPtr navigator = ui::Navigator::create({.key = zelNavigatorKey(), .routes = {{"/", home}}, .observers = _observers});
  // One messenger above every route, so a snack bar asked for from any screen (or from the
  // navigator's own context) is shown over whatever screen is on top. The assistant's
  // workspace sits under it and outside every route, so its panel survives navigation.
  navigator = ui::SnackBarMessenger::create({.child = ZelWorkspace::create({.child = std::move(navigator)})});
  return wrap(s.blockedSiteNotice, TvShell::create({.child = std::move(navigator)}));
}

ui::WidgetPtr MyAppState::build(ui::BuildContext& context) {
  const MyAppServices& s = services();
  if (s.updateAppLocale) {
    if (std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context)) {
      s.updateAppLocale(texts->locale());
    }
  }
  ui::WidgetPtr frame = ui::Overlay::create({.initialEntries = {_screenEntry}});
  frame = wrap(s.diagnosticInteractions, std::move(frame));
  frame = wrap(s.nativeMenusLocale, std::move(frame));
  frame = FoldAwareMediaQuery::create({.child = std::move(frame)});
  return withAppTheme(std::move(frame));
}

}  // namespace detail

}  // namespace korvel::app
