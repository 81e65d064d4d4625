#pragma once

// The store-unavailable sheet (key "store-unavailable-sheet"): an in-app purchase could not be
// paid, and the sheet offers the way out. Site mode (no pay-in-app callback): three numbered
// steps, the web methods as plain chips, "store-unavailable-open-site" (the sign-in page in the
// browser) and, with an order handoff address, "store-unavailable-web-handoff" (the order in
// the browser). Pay-in-app mode: one tappable chip per method ("store-unavailable-pay-<id>")
// and "store-unavailable-pay-in-app". Both end with a close button.
//
// The texts name no store: this platform has none, and the sheet must not send the user
// looking for one.
//
//   co_await showStoreUnavailableSheet(context, {.methodLabels = {"Card"}, .siteUrl = signIn});

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct StoreUnavailableSheetProps {
  toolkit::ui::KeyRef key;
  // Labels of the web payment methods (site mode).
  std::vector<std::string> methodLabels;
  // The web site's sign-in address.
  std::string siteUrl;
  // For the events only; empty without a product.
  std::string productId;
  // The current order's web checkout address (site mode only).
  std::optional<std::string> orderHandoffUrl;
  // (method id, label) pairs offered for paying inside the app.
  std::vector<std::pair<std::string, std::string>> payMethods;
  // Present: pay-in-app mode. Told the chosen method, or none for the preferred one.
  std::function<toolkit::async::Future<void>(std::optional<std::string>)> payInApp;

  // Site mode with an address that is not blank.
  bool hasOrderHandoff() const;
};

class StoreUnavailableSheet final
    : public toolkit::ui::PropsWidget<StoreUnavailableSheet, toolkit::ui::StatelessWidget, StoreUnavailableSheetProps> {
 public:
  static constexpr const char* kKey = "store-unavailable-sheet";
  static constexpr const char* kOpenSiteKey = "store-unavailable-open-site";
  static constexpr const char* kPayInAppKey = "store-unavailable-pay-in-app";
  static constexpr const char* kPayMethodKeyPrefix = "store-unavailable-pay-";
  static constexpr const char* kHandoffKey = "store-unavailable-web-handoff";
  static constexpr const char* kCloseKey = "store-unavailable-close";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// Records "store_unavailable_shown" (reason "pay_in_app" or "open_site") and shows the sheet
// as a modal bottom sheet; completes when it closes.
toolkit::async::Future<void> showStoreUnavailableSheet(toolkit::ui::BuildContext& context, StoreUnavailableSheetProps props);

}  // namespace korvel::app
