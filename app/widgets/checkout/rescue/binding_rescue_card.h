#pragma once

// BindingRescueCard (key "binding-rescue"): the rescue choices after a card checkout that did
// not end in a new service. The title (default "binding_rescue_title"), the body
// ("binding_rescue_body" with a SberPay action, else "binding_rescue_body_site"), then
// full-width buttons in this order, each only with its action: pay once (filled,
// "binding-rescue-sbp-once", default label "binding_rescue_pay_once"), SberPay (filled,
// "binding-rescue-sberpay"), Mir card (outlined, "binding-rescue-mir-card", default label
// "binding_rescue_mir_card"), finish on the site (outlined, "binding-rescue-site" inside a
// frame keyed "open-web-order-handoff"; always shown, disabled without its action) and the
// promo (outlined in the accent colour, "binding-rescue-start20", only with an action and a
// label). It keeps no state.
//
//   BindingRescueCard::create({.onSberPay = paySber, .onPayOnce = paySbp, .onSite = openSite});

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct BindingRescueCardProps {
  toolkit::ui::KeyRef key;
  std::optional<std::string> title;
  std::function<void()> onSberPay;
  std::function<void()> onPayOnce;
  std::optional<std::string> payOnceLabel;
  std::function<void()> onMirCard;
  std::optional<std::string> mirCardLabel;
  std::function<void()> onSite;
  std::function<void()> onPromo;
  std::optional<std::string> promoLabel;
};

class BindingRescueCard final
    : public toolkit::ui::PropsWidget<BindingRescueCard, toolkit::ui::StatelessWidget, BindingRescueCardProps> {
 public:
  static constexpr const char* kKey = "binding-rescue";
  static constexpr const char* kPayOnceKey = "binding-rescue-sbp-once";
  static constexpr const char* kSberPayKey = "binding-rescue-sberpay";
  static constexpr const char* kMirCardKey = "binding-rescue-mir-card";
  static constexpr const char* kSiteFrameKey = "open-web-order-handoff";
  static constexpr const char* kSiteKey = "binding-rescue-site";
  static constexpr const char* kPromoKey = "binding-rescue-start20";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
