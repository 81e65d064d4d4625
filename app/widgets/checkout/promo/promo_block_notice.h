#pragma once

// PromoBlockNotice: the note shown when a promo code is held by another order of the account
// ("promo_already_used" or "promo_checkout_pending" with a PromoBlock): how long the code
// stays reserved for that order, and a button that opens the order so that it can be paid.
//
//   PromoBlockNotice::create({.block = *block, .onOpen = openPendingOrder, .locked = busy,
//                             .placement = "promo_field"})
//
// In the warning colour, top to bottom: "promo_pending_reserved" {time} while the reservation
// has time left (else "promo_pending_reserved_notime"), refreshed every 20 s while it has an
// end; the "promo_pending_open" button (a progress circle while opening) when the block can
// open an order and an open callback is given; the open callback's failure text
// ("promo_pending_open_failed" when it threw). Records "promo_pending_notice_shown" once and
// "promo_pending_order_open" on each open.

#include <functional>
#include <optional>
#include <string>

#include "app/services/checkout/promo/promo_quote.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// Opens the order that holds the code; answers a failure text, none on success.
using PromoBlockOpener = std::function<toolkit::async::Future<std::optional<std::string>>(const PromoBlock&)>;

inline constexpr time::Duration kPromoBlockTick = std::chrono::seconds(20);

struct PromoBlockNoticeProps {
  toolkit::ui::KeyRef key;
  PromoBlock block;
  PromoBlockOpener onOpen;
  // The host is busy: the open button is disabled.
  bool locked = false;
  // Reported with the events ("promo_field", "order_failure").
  std::string placement;
};

class PromoBlockNotice final
    : public toolkit::ui::PropsWidget<PromoBlockNotice, toolkit::ui::StatefulWidget, PromoBlockNoticeProps> {
 public:
  static constexpr const char* kNoticeKey = "promo-pending-notice";
  static constexpr const char* kOpenKey = "promo-open-pending-order";
  static constexpr const char* kFailureKey = "promo-pending-open-failure";
  static constexpr const char* kShownEvent = "promo_pending_notice_shown";
  static constexpr const char* kOpenEvent = "promo_pending_order_open";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
