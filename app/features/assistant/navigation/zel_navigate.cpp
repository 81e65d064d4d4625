/*
 * Carries out the opening of a screen named by an action. navigateZelAction fixes the account
 * scope and the conversation's generation at the start and combines them with the panel test into
 * one currency test, which it repeats after each wait and passes on to the builders. Home and the
 * purchase restore finish without a page; the other screens build one first, then complete the
 * action, reveal the app and push. A page that cannot be built raises an error line only while the
 * flow is still current.
 */
#include "app/features/assistant/navigation/zel_navigate.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/assistant/models/zel_parameters.h"
#include "app/features/assistant/navigation/zel_catalog_page.h"
#include "app/features/assistant/navigation/zel_location_split_page.h"
#include "app/features/assistant/navigation/zel_restore_purchases.h"
#include "app/features/assistant/zel_screen_openers.h"
#include "app/features/assistant/zel_workspace.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api_account_client.h"
#include "app/utils/navigation/app_routes.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Null while no navigator is mounted under the key. Callers look it up again after a wait or a
// reveal instead of keeping the pointer.
ui::NavigatorState* rootNavigator() { return zelNavigatorKey()->currentState<ui::NavigatorState>(); }

// The server settings page of the one active service with the id; none otherwise.
toolkit::async::Task<ui::WidgetPtr> servicePage(std::string serviceId, AccountRequestScope scope, CurrencyTest isCurrent) {
  std::optional<ActiveServiceList> services;
  try {
    toolkit::async::Task<DataOrFailure<ActiveServiceList>> reading =
        getActiveServices({.accountScope = scope, .isCurrent = isCurrent});
    const DataOrFailure<ActiveServiceList> read = co_await reading;
    if (read.isSuccess() && read.data()) services = *read.data();
  } catch (const std::exception&) {
    services.reset();
  }
  // A failed read and an id without exactly one match both give null, which the caller shows as
  // "zel_service_unavailable".
  if (!services) co_return nullptr;
  ActiveServicePtr match;
  int matches = 0;
  for (const ActiveServicePtr& service : *services) {
    // Null entries in the list are skipped.
    if (service && service->id() == serviceId) {
      match = service;
      ++matches;
    }
  }
  if (matches != 1) co_return nullptr;
  co_return AppRoutes::page(app_route::serverSettings, match);
}

}  // namespace

toolkit::async::Task<> navigateZelAction(ZelActionPtr action, ZelController& controller, ZelNavigateOptions options) {
  if (!action) co_return;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const int generation = controller.generation();
  const std::function<bool()> panelExists = options.panelExists;
  // Pages and callbacks keep this test after the coroutine has ended, so it copies all it needs
  // except the controller, which is held by reference and must outlive them.
  const CurrencyTest isCurrent = [panelExists, scope, generation, &controller] {
    return (!panelExists || panelExists()) && scope.isCurrentNativeSession() && controller.generation() == generation;
  };
  const std::optional<std::string> screen = zelTextParameter(action->parameters, "screen");
  // Nothing has been shown or reported yet, so an outdated flow or an unknown screen name ends
  // here silently.
  if (!isCurrent() || rootNavigator() == nullptr || !screen || !isZelScreenName(*screen)) co_return;
  const bool report = options.reportCompletion && action->kind == zel_kind::appOpenScreen;
  const auto reveal = [&] {
    if (options.revealNavigation) options.revealNavigation();
  };

  const std::optional<std::string> serviceId = zelTextParameter(action->parameters, "service_id");
  // "services" without an id goes home, so the "services" branch further down can dereference
  // serviceId.
  if (*screen == "home" || (*screen == "services" && !serviceId)) {
    if (report) controller.completeLocal(action, scope);
    reveal();
    if (ui::NavigatorState* navigator = rootNavigator()) {
      // Pops whatever lies above the first route; already being there leaves nothing to pop.
      navigator->popUntil([](const ui::Route& route) { return route.isFirst(); });
    }
    co_return;
  }
  if (*screen == "restore_purchases") {
    toolkit::async::Task<> restoring = restoreZelPurchases(scope, isCurrent);
    co_await restoring;
    // restoreZelPurchases catches its own exceptions, so completion here means that the attempt
    // ended, not that a purchase was found.
    if (report && isCurrent()) controller.completeLocal(action, scope);
    co_return;
  }

  ui::WidgetPtr page;
  if (*screen == "services") {
    toolkit::async::Task<ui::WidgetPtr> building = servicePage(*serviceId, scope, isCurrent);
    page = co_await building;
    if (!isCurrent()) co_return;
    if (!page) {
      controller.showError("zel_service_unavailable");
      co_return;
    }
  } else if (*screen == "catalog" && zelTextParameter(action->parameters, "package_id")) {
    toolkit::async::Task<ZelCatalogPage> building = zelCatalogPage(action->parameters, {.isCurrent = isCurrent});
    ZelCatalogPage built = co_await building;
    // Currency is tested before the page: an outdated flow must not raise an error line in a
    // conversation that has moved on.
    if (!isCurrent()) co_return;
    if (!built.page) {
      controller.showError(built.errorKey.value_or("zel_catalog_changed"));
      co_return;
    }
    page = std::move(built.page);
  } else if (*screen == "location_split") {
    toolkit::async::Task<ui::WidgetPtr> building = zelLocationSplitPage(scope, isCurrent);
    page = co_await building;
    if (!isCurrent()) co_return;
    if (!page) {
      controller.showError("zel_service_unavailable");
      co_return;
    }
  } else {
    // Takes the remaining names, including "catalog" without a "package_id". A null page from here
    // ends the flow below without an error line.
    page = zelScreenPage(*screen, {.accountScope = scope, .isCurrent = isCurrent});
  }
  if (!page || !isCurrent()) co_return;
  ui::NavigatorState* navigator = rootNavigator();
  if (navigator == nullptr) co_return;
  // Completed only once a page and a navigator are at hand, so a failed build leaves the action
  // uncompleted.
  if (report) controller.completeLocal(action, scope);
  reveal();
  // The reveal may rebuild the frame; the navigator is looked up again.
  navigator = rootNavigator();
  if (navigator == nullptr) co_return;
  pushZelScreen(*navigator, *screen, std::move(page));
}

}  // namespace korvel::app
