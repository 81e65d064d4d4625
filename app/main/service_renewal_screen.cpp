/*
 * Pairs a navigator lookup with a page builder, so that a renewal request can be shown without a
 * page's own context. Nothing is looked up or built while the pair is made; both parts run when
 * they are called.
 */
#include "app/main/service_renewal_screen.h"

#include <utility>

#include "app/features/assistant/zel_workspace.h"
#include "app/pages/service_renewal/service_renewal_page.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace {

// Takes the request by value, so its fields can be moved into the page instead of copied.
toolkit::ui::WidgetPtr buildRenewalPage(ServiceRenewalPageRequest request) {
  return ServiceRenewalPage::create({.serviceId = std::move(request.serviceId),
                                     .accountScope = std::move(request.accountScope),
                                     .isCurrent = std::move(request.isCurrent),
                                     .title = std::move(request.title),
                                     .body = std::move(request.body),
                                     .at = request.at,
                                     .useReferralBalance = request.useReferralBalance,
                                     .preferredTermMonths = request.preferredTermMonths,
                                     .fullPage = request.fullPage,
                                     .initialSubscribe = request.initialSubscribe,
                                     .forcePay = request.forcePay});
}

}  // namespace

ServiceRenewalScreen serviceRenewalScreen() {
  // The key is asked at each call, so no navigator state is kept here that could outlive its
  // widget.
  return {.rootNavigator = [] { return zelNavigatorKey()->currentState<toolkit::ui::NavigatorState>(); },
          .buildPage = &buildRenewalPage};
}

}  // namespace korvel::app
