#pragma once

// ServiceRenewalAction: the one way into the renewal page of a service from the rest of the
// app. It has no instances: four operations and a little process-wide state.
//
//   co_await ServiceRenewalAction::openPage(context, "42", scope, {.isCurrent = mine, .forcePay = true});
//   co_await ServiceRenewalAction::open(context, "42", false, {.title = t, .body = b});  // the inbox
//   ServiceRenewalAction::enqueue("42", true).ignore();   // an opened push or local notification
//   ServiceRenewalAction::restore().ignore();             // once at start-up
//
// openPage pushes the full page (route "Service Renewal Page"); open shows the page in
// subscribe mode when the notification asks for automatic renewal, else the renewal sheet
// with the notification's title, body and time. Both do nothing unless the context is still
// mounted, the scope is the current native session and the caller's test holds; the page is
// handed a test of all three.
//
// enqueue keeps one pending renewal in the preference "pending_service_renewal_owned_v1"
// (a JSON object of texts: "id", "owner" the access token's owner, "preferred_term_months"
// "12" and "autorenew" "1" when asked) and checks every 500 ms until the app can show it: a
// root navigator exists, somebody is signed in and no renewal page is being opened or open.
// Then the record is removed and the renewal opened; once it closes, restore picks up a
// request that came meanwhile. A newer enqueue replaces an older one (the older's open page
// stops acting, as its test no longer holds); a wait ends silently when its account scope
// stops being current (sign-out, sign-in after a signed-out start, account switch).
// restore re-enqueues a record an earlier run stored for the account signed in now; a record
// of another account, without owner, or unreadable stays untouched.
//
// Where the page comes from is the app's wiring (setScreen): the root navigator and a
// builder of the page's widget, so this folder needs no page of its own.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/services/call_results/account_request_scope.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::toolkit::ui {
class NavigatorState;
}

namespace korvel::app {

// How the full renewal page opens.
struct ServiceRenewalPageOptions {
  std::optional<int> preferredTermMonths;
  CurrencyTest isCurrent;
  bool forcePay = false;
  bool initialSubscribe = false;
};

// How a renewal from a notification opens (the inbox).
struct ServiceRenewalOpenOptions {
  // Captured when open is called when absent.
  std::optional<AccountRequestScope> accountScope;
  // The notification's time, body and title, shown by the sheet.
  std::optional<time::WallTime> at;
  std::optional<std::string> body;
  CurrencyTest isCurrent;
  std::optional<int> preferredTermMonths;
  std::optional<std::string> title;
};

// A renewal asked for from outside any page.
struct ServiceRenewalEnqueueOptions {
  // Captured when enqueue is called when absent.
  std::optional<AccountRequestScope> accountScope;
  // Only 12 is kept; any other term opens the page without a preferred one.
  std::optional<int> preferredTermMonths;
};

// The inputs of the renewal page this action opens.
struct ServiceRenewalPageRequest {
  AccountRequestScope accountScope;
  // Mounted opener, current scope, the caller's test.
  CurrencyTest isCurrent;
  std::string serviceId;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<time::WallTime> at;
  bool useReferralBalance = false;
  std::optional<int> preferredTermMonths;
  bool fullPage = true;
  bool initialSubscribe = false;
  bool forcePay = false;
};

// Where renewals are shown: the app's root navigator (none before it has a screen) and the
// renewal page's widget for a request.
struct ServiceRenewalScreen {
  std::function<toolkit::ui::NavigatorState*()> rootNavigator;
  std::function<toolkit::ui::WidgetPtr(ServiceRenewalPageRequest)> buildPage;
};

class ServiceRenewalAction {
 public:
  static constexpr const char* kPendingKey = "pending_service_renewal_owned_v1";
  static constexpr const char* kRouteName = "Service Renewal Page";
  static constexpr time::Duration kWaitPeriod = std::chrono::milliseconds(500);

  using PageOptions = ServiceRenewalPageOptions;
  using OpenOptions = ServiceRenewalOpenOptions;
  using EnqueueOptions = ServiceRenewalEnqueueOptions;

  // Pushes the full page; completes when it is closed (at once when nothing opens).
  static toolkit::async::Future<void> openPage(toolkit::ui::BuildContext& context, std::string serviceId,
                                               AccountRequestScope scope, PageOptions options = {});
  // The full page in subscribe mode with `autorenew`, else the renewal sheet; completes when
  // the page or sheet is closed.
  static toolkit::async::Future<void> open(toolkit::ui::BuildContext& context, std::string serviceId, bool autorenew,
                                           OpenOptions options = {});
  // Stores the request and starts the wait; completes once both are done (not when shown).
  // Ids other than a decimal service id of 1 to 19 digits without a leading zero, and the id
  // whose renewal is being opened or is open, are ignored.
  static toolkit::async::Future<void> enqueue(std::string serviceId, bool autorenew, EnqueueOptions options = {});
  // Re-enqueues the record an earlier run stored for the account signed in now.
  static toolkit::async::Future<void> restore();

  // The request of the newest enqueue while it waits to be shown.
  struct Pending {
    std::string serviceId;
    bool wantsAutorenew = false;
    std::optional<int> preferredTermMonths;
  };
  static std::optional<Pending> pending();
  // The service whose renewal is being opened or is open from a wait.
  static std::optional<std::string> opening();

  static void setScreen(ServiceRenewalScreen screen);
  // Whether openPage can show a page (the screen, or an opener, is installed).
  static bool canOpenPage();

  // Replaces how openPage shows the page once its checks passed (the callers' tests watch
  // what they ask for with it); empty: the screen's page is pushed.
  using PageOpener = std::function<toolkit::async::Future<void>(toolkit::ui::BuildContext&, std::string serviceId,
                                                                AccountRequestScope, PageOptions)>;
  static void setPageOpener(PageOpener opener);

  // Stops the wait and forgets all process-wide state and the screen (tests).
  static void reset();
};

}  // namespace korvel::app
