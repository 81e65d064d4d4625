#pragma once

// The gateway-unavailable sheet (key "gateway-unavailable-sheet"): the payment gateway could
// not take the payment; the sheet offers to try the same method again
// ("gateway-unavailable-retry"), one of up to three other methods
// ("gateway-unavailable-alt-<method>"), or a one-time payment with the same method when the
// backend still allows one ("gateway-unavailable-one-time", with its price when known). It
// opens as a modal bottom sheet that may take the full height, keeps to the safe area, has a
// transparent background of its own and darkens the screen behind it. Dismissing it gives
// no choice.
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
  // At most three are shown, in the given order.
  std::vector<PaymentMethodLabel> alternatives;
  std::string failedMethod;
  std::string failedLabel;
  std::optional<PaymentMethodLabel> oneTimeOffer;
  std::optional<std::string> oneTimePrice;
};

class GatewayUnavailableSheet final
    : public toolkit::ui::PropsWidget<GatewayUnavailableSheet, toolkit::ui::StatelessWidget, GatewayUnavailableSheetProps> {
 public:
  static constexpr const char* kKey = "gateway-unavailable-sheet";
  static constexpr const char* kRetryKey = "gateway-unavailable-retry";
  static constexpr const char* kAlternativeKeyPrefix = "gateway-unavailable-alt-";
  static constexpr const char* kOneTimeKey = "gateway-unavailable-one-time";
  static constexpr std::size_t kMostAlternatives = 3;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

toolkit::async::Future<std::optional<GatewayUnavailableChoice>> showGatewayUnavailableSheet(
    toolkit::ui::BuildContext& context, std::vector<PaymentMethodLabel> alternatives, std::string failedMethod,
    std::string failedLabel, std::optional<PaymentMethodLabel> oneTimeOffer, std::optional<std::string> oneTimePrice);

}  // namespace korvel::app
