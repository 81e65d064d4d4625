#pragma once

// ServiceRenewalPage (route name "Service Renewal Page"): renews one VPN service of the
// account. It loads the service's renewal offer, lets the user choose a term, a payment
// method, a promo code and whether to spend the referral balance, creates the renewal order,
// opens its payment in the system browser and then watches the service until its paid-until
// date moves. It can also turn the renewal into an automatic renewal (a recurring gateway
// subscription) and leads to the recurring subscriptions page when one already renews it.
//
// Two layouts share one state: the full page (`fullPage` true, pushed by
// ServiceRenewalAction::openPage) and the sheet (shown for a notification, or pushed by the
// referral page with `useReferralBalance` on).
//
//   co_await openServiceRenewalPage(context, {.serviceId = "42", .accountScope = scope, .fullPage = true});
//
// Its state, with every field the page's folders share, is ServiceRenewalState
// (state/service_renewal_state.h).

#include <memory>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct ServiceRenewalPageProps {
  toolkit::ui::KeyRef key;
  // The service to renew (decimal digits).
  std::string serviceId;
  // The account every request is made for; captured when the page is created when absent.
  std::optional<AccountRequestScope> accountScope;
  // The opener's own test that the page still belongs to its request; empty counts as true.
  CurrencyTest isCurrent;
  // The notification's title, body and time, shown by the sheet.
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<time::WallTime> at;
  // Initial position of the referral balance switch.
  bool useReferralBalance = false;
  // The term to preselect, in months.
  std::optional<int> preferredTermMonths;
  // The full page with the method choice; false: the sheet layout.
  bool fullPage = false;
  // Open with the subscribe section shown.
  bool initialSubscribe = false;
  // Pay this renewal directly even when the backend offers the recurring subscription route.
  bool forcePay = false;
};

class ServiceRenewalPage final
    : public toolkit::ui::PropsWidget<ServiceRenewalPage, toolkit::ui::StatefulWidget, ServiceRenewalPageProps> {
 public:
  static constexpr const char* kRouteName = "Service Renewal Page";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Pushes the page with MyNavigator::pushToRight under kRouteName; completes when it closes.
toolkit::async::Future<void> openServiceRenewalPage(toolkit::ui::BuildContext& context, ServiceRenewalPageProps props);

}  // namespace korvel::app
