#pragma once

// ServiceHistoryPage (route name "Service History Page"): every service the account has had
// — active, waiting for its first payment, suspended, cancelled, and those of states the app
// does not know — grouped by status, each as a card with its place, tier, status, dates and
// a timeline of its events. From a card the user pays a pending order, deletes a pending or
// stopped service, renews a stopped service or restores a cancelled one.
//
// Opened from the settings, the home screen's suspended services and the recurring
// subscriptions page, always with no card expanded; the last two pass their account scope
// and currentness check:
//
//   co_await openServiceHistoryPage(context, {.accountScope = scope, .isCurrent = mine});
//
// Its state, with every field the page's folders share, is ServiceHistoryState
// (state/service_history_state.h); loading and the card actions live in actions/, the look
// in view/, the state's life (opening, language, closing, drawing) in lifecycle/.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ServiceHistoryPageProps {
  toolkit::ui::KeyRef key;
  // The services whose cards start expanded (every opener passes none).
  std::set<std::string> initiallyExpanded;
  // The account every request is made for; captured when the page opens when absent.
  std::optional<AccountRequestScope> accountScope;
  // The opener's own test that its context still holds; empty counts as true.
  CurrencyTest isCurrent;
};

class ServiceHistoryPage final
    : public toolkit::ui::PropsWidget<ServiceHistoryPage, toolkit::ui::StatefulWidget, ServiceHistoryPageProps> {
 public:
  static constexpr const char* kRouteName = "Service History Page";
  static constexpr const char* kScreenName = "ServiceHistoryPage";
  static constexpr const char* kPageKey = "service-history-page";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Pushes the page with MyNavigator::pushToRight under kRouteName; completes when it closes.
toolkit::async::Future<void> openServiceHistoryPage(toolkit::ui::BuildContext& context,
                                                    ServiceHistoryPageProps props = {});

}  // namespace korvel::app
