#pragma once

// The screens the assistant opens by their screen names (its "open a screen" actions) whose
// page needs no data first: the page is pushed on the app's root navigator (zelNavigatorKey)
// as a route named with the screen name, so that the assistant's route observer recognises
// it; the push is not waited for. A name this device has no such page for opens nothing.
// The screens that read data first ("services" of one service, "catalog" of one package,
// "location_split") and the flows without a page ("home", "restore_purchases") are
// navigation/zel_navigate.h.
//
//   if (!openZelScreen("split_tunneling")) reportUnsupported();
//   openZelScreen(navigator, "support");   // on a navigator of one's own

#include <optional>
#include <string_view>

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

// The account a page belongs to and the test that it still does (the location picker gives
// up its work once the test fails). Unset: captured when the page is built.
struct ZelScreenScope {
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

// The page of a screen name: "split_tunneling", "transactions", "support", "language",
// "account", "best_location" and "catalog" (the location picker for a new order); null for
// any other name.
toolkit::ui::WidgetPtr zelScreenPage(std::string_view screen, ZelScreenScope scope = {});

// Pushes `page` as the route of the screen name (not waited for).
void pushZelScreen(toolkit::ui::NavigatorState& navigator, std::string_view screen, toolkit::ui::WidgetPtr page);

// True when the page was pushed; false for a name without a page here and, for the first
// form, while the root navigator is not mounted.
bool openZelScreen(std::string_view screen);
bool openZelScreen(toolkit::ui::NavigatorState& navigator, std::string_view screen);

}  // namespace korvel::app
