#include "app/pages/settings/change_location/move/change_location_move.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/ru_closed_request.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/local_stores/server_config_timer.h"
#include "app/services/locations/change_location.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/widgets/checkout/gateway/ru_closed_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace {

// After a successful move: renews what the app keeps of the service and has a tunnel on it
// follow, each step only while the action is current; then closes the page with true.
toolkit::async::Task<void> followMove(std::shared_ptr<ChangeLocationState> page, PageToken action,
                                      std::string serviceId) {
  if (!page->currentForAction(action)) co_return;
  toolkit::async::Future<void> started = ServerConfigTimer::instance().saveConfigStartTime(serviceId);
  co_await started;
  if (!page->currentForAction(action)) co_return;
  toolkit::async::Future<void> dropped = DraxoProfileCache::invalidate(serviceId, page->actionTest(action));
  co_await dropped;
  if (!page->currentForAction(action)) co_return;
  toolkit::async::Future<void> invalidated = ActiveServicesCacheService::instance().invalidateAfterReinstallOrChangeLocation(
      serviceId, {.accountScope = *page->consumerAccount, .isCurrent = page->actionTest(action)});
  co_await invalidated;
  if (!page->currentForAction(action)) co_return;
  // The protocol the controller runs now, so the tunnel keeps it where the new server has it.
  const VPNProtocolType before = MyVPN::state()._selectedProtocol;
  ReconnectOptions options;
  options.resolveProtocol = [before](const ActiveService& moved) {
    return VPNProtocolFactory::resolveProtocolAfterLocationChange(moved, before);
  };
  toolkit::async::Future<bool> reconnected = MyVPN::reconnectIfActive(serviceId, std::move(options));
  co_await reconnected;
  if (!page->currentForAction(action)) co_return;
  page->closePage(true);
}

}  // namespace

toolkit::async::Task<void> submitChangeLocation(ChangeLocationState& state) {
  std::shared_ptr<ChangeLocationState> page = state.self();
  const PageToken action = page->newActionToken();
  if (!page->currentForAction(action)) co_return;
  const ActiveServicePtr service = page->props().service;
  if (!page->selectedCountry || !page->selectedCity || !service) {
    page->rebuild([&] { page->error = page->text("please_select_location_and_package"); });
    co_return;
  }
  const std::string serviceId = service->id();
  const std::string groupId = page->selectedCountry->id;
  const std::string cityId = page->selectedCity->id;
  page->recordLocationSelected();
  page->rebuild([&] {
    page->error.reset();
    page->busy = true;
  });

  const AccountRequestScope scope = *page->consumerAccount;
  const CurrencyTest current = page->actionTest(action);
  RuClosedRequest request = [scope, cityId, groupId, current, serviceId](bool acceptClosed) {
    toolkit::async::Task<DataOrFailure<>> moving = changeLocation({.acceptClosed = acceptClosed,
                                                                   .accountScope = scope,
                                                                   .cityId = cityId,
                                                                   .groupId = groupId,
                                                                   .isCurrent = current,
                                                                   .serviceId = serviceId});
    return moving.future();
  };
  toolkit::async::Future<RuClosedOutcome> asking =
      requestAskingRuClosed(page->weak_from_this(), std::move(request), &showRuClosedDialog,
                            {.alternativesSelectable = true});
  const RuClosedOutcome outcome = co_await asking;
  if (!page->currentForAction(action)) co_return;

  if (!outcome.result) {
    page->rebuild([&] { page->busy = false; });
    if (outcome.alternative && page->selectRuAlternative(*outcome.alternative)) {
      toolkit::async::Task<void> again = submitChangeLocation(*page);
      co_await again;
    }
    co_return;
  }
  if (outcome.result->isSuccess()) {
    toolkit::async::Task<void> following = followMove(page, action, serviceId);
    co_await following;
    co_return;
  }
  const toolkit::l10n::Localizations& texts = toolkit::ui::Localizations::of(page->context());
  const std::string message = ChangeLocationPage::moveFailureText(texts, outcome.result->message(), outcome.result->code());
  page->rebuild([&] {
    page->busy = false;
    page->error = message;
  });
}

}  // namespace korvel::app
