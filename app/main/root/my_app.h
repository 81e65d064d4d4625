#pragma once

// MyApp: the application screen the start-up gate shows once the start-up steps are done.
// Its state lives until the process ends and
//  - builds the application's root: the theme (dark, from a deep purple seed), the root
//    navigator (the assistant's navigator key) with the home screen (the sign-in screen
//    while nobody is signed in: SessionRoot), and the wrappers of
//    every screen (fold-aware metrics, native menu texts, diagnostics, an overlay, the
//    blocked-site notice, the assistant's workspace, the TV frame);
//  - reacts to lifecycle changes: back in the foreground it clears the base selection's
//    race back-off, records a warm open after a stay in the background, restarts the
//    840 s token refresh timer, resets the API back-off ("resume") and refreshes the
//    reminders, push registration, website origin, domain configuration, inbox and
//    pending login approvals; in the background (paused or hidden) it stops the timer;
//  - gives the API client its push hooks (unregister before sign-out, register after an
//    account switch, the login approval's push token);
//  - opens what pending links point to: a gift code, a company invitation, a device link,
//    an outside-server import, a shared-service invitation, the free tier page and
//    purchase links. Each opener runs at most once at a time; all but the shared-service
//    opener wait for the root navigator first, and a value that finds no navigator stays
//    pending.
//
//   MyApp::create({.services = defaultMyAppServices()});

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main/root/my_app_services.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/overlay/overlay.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"

namespace korvel::app {

struct MyAppProps {
  toolkit::ui::KeyRef key;
  MyAppServices services;
};

class MyApp final : public toolkit::ui::PropsWidget<MyApp, toolkit::ui::StatefulWidget, MyAppProps> {
 public:
  static constexpr const char* kTitle = "Korvel VPN";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

namespace detail {

class MyAppState final : public toolkit::ui::State<MyApp>, public toolkit::ui::WidgetsBindingObserver {
 public:
  void initState() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;
  void dispose() override;

  void didChangeAppLifecycleState(toolkit::ui::AppLifecycleState state) override;
  // A deep link the platform would route through the navigator: taken (true) and ignored,
  // since links reach the application only through the link router.
  bool didPushRouteInformation() { return true; }

  // For tests and diagnostics.
  bool tokenRefreshTimerActive() const { return _tokenRefreshTimer.isActive(); }
  bool inBackground() const { return _inBackground; }

 private:
  enum class Link { gift, businessInvite, deviceLink, externalServer };
  using Weak = std::weak_ptr<MyAppState>;

  const MyAppServices& services() const { return widget().props.services; }
  Weak weakSelf();
  bool MyAppState::*flagOf(Link link) const;
  const PendingLinkSource& sourceOf(Link link) const;
  toolkit::async::Future<toolkit::ui::NavigatorState*> waitForNavigator() const;
  toolkit::ui::WidgetPtr screen(toolkit::ui::BuildContext& context) const;

  void _startTokenRefreshTimer();
  void _wirePushSignOut();
  void _openPending(Link link);
  void _openPendingGift() { _openPending(Link::gift); }
  void _openPendingBusinessInvite() { _openPending(Link::businessInvite); }
  void _openPendingDeviceLink() { _openPending(Link::deviceLink); }
  void _openPendingExternalServer() { _openPending(Link::externalServer); }
  void _openPendingShare();
  void _openFreePage();
  void _openPurchaseLink();
  // The listeners: bring the window back, then open what the notifier announced.
  void _onLink(Link link);
  void _onGiftCode() { _onLink(Link::gift); }
  void _onDeviceLinkCode() { _onLink(Link::deviceLink); }
  void _onExternalServer() { _onLink(Link::externalServer); }
  void _onShareToken();
  void _onBusinessInvite() { _openPendingBusinessInvite(); }
  void afterFirstFrame();
  void resumed();

  static toolkit::async::Task<> settle(Weak weak, bool MyAppState::*flag, toolkit::async::Future<void> work);
  // The state, still mounted, with the root navigator once it is ready; looked up again
  // after the wait, since the one the wait answered may have gone meanwhile. Empty when
  // either is gone.
  struct LiveNavigator {
    std::shared_ptr<MyAppState> state;
    toolkit::ui::NavigatorState* navigator = nullptr;
  };
  static toolkit::async::Task<LiveNavigator> awaitLiveNavigator(Weak weak);
  static toolkit::async::Task<> openPendingTask(Weak weak, Link link);
  static toolkit::async::Task<> openShareTask(Weak weak);
  static toolkit::async::Task<> openFreePageTask(Weak weak);
  // Answers whether a purchase entry was opened.
  static toolkit::async::Task<bool> openPurchaseTask(Weak weak);
  static toolkit::async::Task<> purchaseLinksTask(Weak weak);

  // Fields, in the design's order.
  toolkit::async::Timer _tokenRefreshTimer;
  bool _openingExternalServer = false;
  bool _openingFreePage = false;
  bool _openingPurchaseLink = false;
  bool _openingShare = false;
  bool _openingDeviceLink = false;
  bool _openingGift = false;
  bool _openingBusinessInvite = false;
  bool _inBackground = false;

  toolkit::ui::WidgetsBinding* _binding = nullptr;
  std::vector<toolkit::async::ListenerHandle> _listeners;
  std::vector<toolkit::ui::NavigatorObserverPtr> _observers;
  toolkit::ui::OverlayEntryPtr _screenEntry;
};

}  // namespace detail

}  // namespace korvel::app
