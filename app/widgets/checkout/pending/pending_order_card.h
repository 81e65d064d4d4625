#pragma once

// PendingOrderCard: the card of the purchase form that continues an unpaid order (key
// "pending-order-card"): its title "pending_order_card_title" with the invoice, the hint
// "pending_order_card_hint" and, with details, the text button "pending_order_card_change"
// (key "pending-order-change"); the hint of why the last payment failed (key
// "pending-payment-recovery-note") when the failure has one; with details one row per
// location (a round flag for a two-letter code, else a globe, and the label on one line);
// and always one row per route line.
//
//   PendingOrderCard::create({.summary = summary, .onChange = reopenLocations,
//                             .lastFailure = order.lastFailure, .showDetails = !routeBanner});

#include <functional>
#include <optional>

#include "app/services/checkout/pending_order.h"
#include "app/services/checkout/pending_order_summary.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PendingOrderCardProps {
  toolkit::ui::KeyRef key;
  PendingOrderSummary summary;
  std::function<void()> onChange;
  std::optional<PendingPaymentFailure> lastFailure;
  bool showDetails = true;
};

class PendingOrderCard final
    : public toolkit::ui::PropsWidget<PendingOrderCard, toolkit::ui::StatelessWidget, PendingOrderCardProps> {
 public:
  static constexpr const char* kKey = "pending-order-card";
  static constexpr const char* kChangeKey = "pending-order-change";
  static constexpr const char* kRecoveryNoteKey = "pending-payment-recovery-note";
  static constexpr const char* kLocationKeyPrefix = "pending-order-location-";
  static constexpr const char* kRouteKeyPrefix = "pending-order-route-";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
