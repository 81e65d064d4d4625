#pragma once

// MyAppServices: what the application root calls and listens to, one hook per service.
// defaultMyAppServices() fills every hook with the service that answers it; a hook whose
// service is not there yet does nothing (or answers "nothing pending"). Tests hand in their
// own hooks.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/checkout/purchase_entry.h"
#include "app/services/checkout/purchase_links.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

// One kind of pending link: its service's notifier and its reader.
struct PendingLinkSource {
  // Told of every new value; null: nothing to listen to.
  toolkit::async::ChangeNotifier* notifier = nullptr;
  // Whether the notifier holds a value now.
  std::function<bool()> announced;
  // The value waiting to be opened, or none.
  std::function<toolkit::async::Future<std::optional<std::string>>()> pending;
};

struct MyAppServices {
  using Step = std::function<toolkit::async::Future<void>()>;
  using Call = std::function<void()>;
  using Wrapper = std::function<toolkit::ui::WidgetPtr(toolkit::ui::WidgetPtr child)>;

  // ---- pending links ----
  PendingLinkSource gift;
  PendingLinkSource businessInvite;
  PendingLinkSource deviceLink;
  PendingLinkSource externalServer;
  // Opened only when the root navigator is there at that moment (no waiting).
  PendingLinkSource shareInvite;
  // Empties the outside-server notifier and deletes the stored link.
  Step clearExternalServer;
  // The screen of a shared-service invitation; unset: such invitations stay pending.
  std::function<toolkit::ui::WidgetPtr(const std::string& token)> acceptSharePage;
  // The free tier flag, set by the link router.
  toolkit::async::ValueNotifier<bool>* freeTier = nullptr;
  // The purchase link waiting to be opened, and taking it.
  toolkit::async::ValueNotifier<std::optional<PendingPurchaseLink>>* purchaseLink = nullptr;
  std::function<std::optional<PendingPurchaseLink>()> takePurchaseLink;
  PurchaseEntryOpener openPurchaseEntry;

  // ---- the root navigator ----
  // Waits for the root navigator (up to 10 s); null when none came.
  std::function<toolkit::async::Future<toolkit::ui::NavigatorState*>()> waitForRootNavigator;
  // The root navigator now, without waiting; null when there is none.
  std::function<toolkit::ui::NavigatorState*()> rootNavigator;

  // ---- window and tray ----
  std::function<bool()> traySupported;
  // Brings the main window back when the tray is supported and initialised.
  Call showMainWindow;
  std::function<toolkit::async::Future<void>(std::vector<std::string> launchArguments)> initializeTray;
  std::vector<std::string> launchArguments;

  // ---- tokens, account and push ----
  // One token refresh when signed in (the start-up's own routine).
  Step refreshTokenOnce;
  time::Duration tokenRefreshPeriod = std::chrono::seconds(840);
  // Gives the API client its sign-out, account-switch and login-approval hooks.
  std::function<void(Step beforeSignOut, Step afterAccountSwitch,
                     std::function<toolkit::async::Future<std::optional<std::string>>()> loginApprovalPushToken)>
      installAccountHooks;
  Step unregisterPush;
  Step registerPush;
  std::function<std::optional<std::string>()> currentPushToken;
  Step checkLoginApproval;

  // ---- lifecycle reactions ----
  std::function<void(const std::string& event, const json::Json& properties)> recordDiagnostic;
  Step applyCliControlPreference;
  Call stopCliControlServer;
  Call clearHealthRaceBackoff;
  std::function<toolkit::async::Future<void>(bool coldStart)> recordAppOpen;
  Step flushTrialAnalytics;
  std::function<void(std::string_view reason)> resetApiBackoff;
  Step refreshReminders;
  // Forgets when the website origin was last selected and when the server's choice was
  // last asked.
  Call expireSiteSelection;
  Step refreshDomainConfig;
  Step reportAppleAdsAttribution;
  Step reportGa4AppInstance;
  Step refreshInbox;

  // ---- the root's look ----
  // The home screen.
  toolkit::ui::WidgetBuilder home;
  // Whether somebody is signed in now, and the revision that tells of every change of it.
  std::function<bool()> signedIn;
  toolkit::async::ChangeNotifier* accountRevision = nullptr;
  // Observers after the assistant's: the diagnostic navigation observer, the test drive's
  // end-tap route stack.
  std::function<std::vector<toolkit::ui::NavigatorObserverPtr>()> extraNavigatorObservers;
  // Handed the current locale on every build.
  std::function<void(const toolkit::l10n::Locale& locale)> updateAppLocale;
  // Wrappers of every screen whose services live elsewhere; unset: the child unchanged.
  Wrapper nativeMenusLocale;
  Wrapper diagnosticInteractions;
  Wrapper blockedSiteNotice;
};

// Every hook answered by its service (see above).
MyAppServices defaultMyAppServices();

}  // namespace korvel::app
