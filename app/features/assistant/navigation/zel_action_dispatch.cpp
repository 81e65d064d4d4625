/*
 * Routes an assistant action to the flow that carries it out and returns when that flow has ended.
 * Opening a screen goes to navigateZelAction, other device kinds end at once, and the rest are
 * confirmed through the controller. Orders and renewals resolve the checkout context before that,
 * and "service_" kinds refresh the active services after it.
 */
#include "app/features/assistant/navigation/zel_action_dispatch.h"

#include <exception>
#include <optional>
#include <string>

#include "app/services/api/my_api_account_client.h"
#include "app/services/caches/active_services_cache.h"
#include "lib/log/log.h"

namespace korvel::app {

bool isZelOrder(const ZelAction& action) { return action.kind.starts_with("order_"); }

bool isZelRenewal(const ZelAction& action) {
  if (action.kind == zel_kind::orderRenew) return true;
  // The type checks come first, so parameters of another shape give false instead of throwing:
  // {"purpose": "renewal"} is a renewal, {"purpose": 1} is not.
  return action.parameters.is_object() && action.parameters.contains("purpose") &&
         action.parameters.at("purpose").is_string() && action.parameters.at("purpose").get<std::string>() == "renewal";
}

toolkit::async::Task<> runZelAction(ZelActionPtr action, ZelController& controller, ZelDispatchOptions options) {
  if (!action) co_return;
  const auto panelExists = [&] { return !options.panelExists || options.panelExists(); };
  if (action->kind == zel_kind::appOpenScreen) {
    toolkit::async::Task<> opening = navigateZelAction(
        action, controller, {.revealNavigation = options.revealNavigation, .panelExists = options.panelExists});
    co_await opening;
    co_return;
  }
  if (isZelDeviceKind(action->kind)) co_return;

  if (isZelOrder(*action) || isZelRenewal(*action)) {
    // The generation is taken before the wait. If it differs afterwards, or the panel is gone, the
    // order is not confirmed. A context that fails to resolve is only logged and the order goes
    // on.
    const int generation = controller.generation();
    try {
      toolkit::async::Future<std::optional<ZelCheckoutContext>> resolving = controller.resolveCheckout();
      co_await resolving;
    } catch (const std::exception& error) {
      log::warning("ZEL", std::string("checkout context unresolved: ") + error.what());
    }
    if (!panelExists() || controller.generation() != generation) co_return;
  }

  // Captured before the confirmation, so the refresh below is tied to the account that confirmed
  // the action.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  toolkit::async::Task<std::optional<json::Json>> confirming = controller.act(action);
  const std::optional<json::Json> result = co_await confirming;
  if (result && action->kind.starts_with("service_")) {
    try {
      toolkit::async::Future<void> refreshing =
          ActiveServicesCacheService::instance().requestRefresh({.accountScope = scope});
      co_await refreshing;
    } catch (const std::exception& error) {
      log::warning("ZEL", std::string("services refresh after a change failed: ") + error.what());
    }
  }
  // Also runs when the confirmation gave no result or the refresh failed, but not after the early
  // returns above.
  if (panelExists() && options.atEnd) options.atEnd();
}

}  // namespace korvel::app
