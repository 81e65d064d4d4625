#pragma once

// NopayCheckoutCard: the card the purchase page shows above its tariff choice when the order
// comes from keeping a test-drive route. It names the tested location as a row, lets the user
// go back to choose another one, explains a pair route (an entry in the user's country plus
// the exit) and lets them keep only the exit, offers the exit as a shared seat where the page
// allows it, and carries the note for payment methods that charge in roubles. It talks back
// only through the context's action, then closes the page. Its local-direct note and its
// shared-exit card are elements of their own (nopay_direct_note.h, nopay_shared_exit_card.h).
//
//   NopayCheckoutCard::create({.context = page.props().nopayCheckout, .showCurrencyNote = rub})

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/checkout/card/nopay_shared_exit_offer.h"
#include "app/features/nopay/checkout/nopay_checkout_context.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayCheckoutCardProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayCheckoutContext> context;
  bool showCurrencyNote = false;
  bool offerSharedExit = false;
  std::optional<std::vector<Pricing>> sharedExitPricing;
  // The page's short catalogue form of a price; see NopaySharedExitOfferInputs.
  std::function<std::string(std::string_view)> catalogPrice;
};

// What the location row shows; computed apart from the widget so the choices are plain.
struct NopayCheckoutRow {
  std::string title;
  std::optional<std::string> city;
  // The entry city of a pair plan (untranslated; the card wraps it).
  std::optional<std::string> entryCity;
  std::optional<std::string> flag;
  // "HH:MM" of the test drive's end in local time; none without an end.
  std::optional<std::string> until;

  friend bool operator==(const NopayCheckoutRow&, const NopayCheckoutRow&) = default;
};

// The end time reads in the device's zone; the offset form is for other zones.
NopayCheckoutRow nopayCheckoutRow(const NopayOrderPlan& plan, const NopayHomeView& view);
NopayCheckoutRow nopayCheckoutRow(const NopayOrderPlan& plan, const NopayHomeView& view,
                                  const time::UtcOffsetAt& offset);

class NopayCheckoutCard final
    : public toolkit::ui::PropsWidget<NopayCheckoutCard, toolkit::ui::StatefulWidget, NopayCheckoutCardProps> {
 public:
  static constexpr const char* kCardKey = "nopay-checkout-card";
  static constexpr const char* kChangeKey = "nopay-checkout-change";
  static constexpr const char* kRowKey = "nopay-checkout-row";
  static constexpr const char* kPairKey = "nopay-checkout-pair";
  static constexpr const char* kExitOnlyKey = "nopay-checkout-exit-only";
  static constexpr const char* kExitOnlyConfirmKey = "nopay-checkout-exit-only-confirm";
  static constexpr const char* kExitOnlyKeepKey = "nopay-checkout-exit-only-keep";
  static constexpr const char* kSharedExitKey = "nopay-checkout-shared-exit";
  static constexpr const char* kDirectKey = "nopay-checkout-direct";
  static constexpr const char* kDirectSwitchKey = "nopay-checkout-direct-switch";
  static constexpr const char* kRubNoteKey = "nopay-checkout-rub-note";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
