#pragma once

// The gateway-unavailable sheet (key "gateway-unavailable"): the payment gateway of a method
// could not take the payment. Under its title ("checkout_gateway_unavailable_title", with a
// close button "gateway-sheet-close") it offers, each full width and in this order: a
// one-time payment with the same method when the caller offers one ("gateway-pay-once",
// with its price when known), one button per other method ("gateway-alternative-<method>";
// the first is filled when there is no one-time option, the others outlined), and a retry of
// the failed method ("gateway-retry"). With nothing else to offer it says so
// ("checkout_gateway_all_down") and keeps only the retry and the close button. It opens as a
// modal bottom sheet at most 560 wide and two thirds of the screen high; closing it by its
// close button, by dragging or by a tap outside gives no choice.
//
//   std::optional<GatewayUnavailableChoice> choice = co_await showGatewayUnavailableSheet(
//       context, {{"paypal", "PayPal"}}, "stripe_card", "Card", std::nullopt, std::nullopt);
//   if (choice && choice->kind == GatewayUnavailableChoice::kOtherMethod) payWith(choice->method);

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// A payment method and the label shown for it.
using PaymentMethodLabel = std::pair<std::string, std::string>;

struct GatewayUnavailableChoice {
  static constexpr const char* kRetrySameMethod = "retry_same_method";
  static constexpr const char* kOtherMethod = "other_method";
  static constexpr const char* kOneTimeSameMethod = "one_time_same_method";

  std::string kind;
  std::string method;
  bool oneTime = false;
  bool operator==(const GatewayUnavailableChoice&) const = default;
};

struct GatewayUnavailableSheetProps {
  toolkit::ui::KeyRef key;
  std::string failedMethod;
  std::string failedLabel;
  // Offered in the given order; the caller passes at most three.
  std::vector<PaymentMethodLabel> alternatives;
  std::optional<PaymentMethodLabel> oneTimeSameMethod;
  std::optional<std::string> oneTimePrice;

  // Neither another method nor a one-time payment to offer.
  bool nothingElse() const { return alternatives.empty() && !oneTimeSameMethod; }
};

class GatewayUnavailableSheet final
    : public toolkit::ui::PropsWidget<GatewayUnavailableSheet, toolkit::ui::StatelessWidget, GatewayUnavailableSheetProps> {
 public:
  static constexpr const char* kKey = "gateway-unavailable";
  static constexpr const char* kCloseKey = "gateway-sheet-close";
  static constexpr const char* kRetryKey = "gateway-retry";
  static constexpr const char* kAlternativeKeyPrefix = "gateway-alternative-";
  static constexpr const char* kPayOnceKey = "gateway-pay-once";
  static constexpr std::size_t kMostAlternatives = 3;
  static constexpr double kMaxWidth = 560;
  static constexpr double kHeightFraction = 2.0 / 3.0;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

toolkit::async::Future<std::optional<GatewayUnavailableChoice>> showGatewayUnavailableSheet(
    toolkit::ui::BuildContext& context, std::vector<PaymentMethodLabel> alternatives, std::string failedMethod,
    std::string failedLabel, std::optional<PaymentMethodLabel> oneTimeSameMethod, std::optional<std::string> oneTimePrice);

}  // namespace korvel::app
