#pragma once

// StorePromoField: the promo code input of a purchase through an app store, placed in the
// body of a store promo dialog (the dialog's title and close button are the caller's). It
// asks the backend which store offer the code unlocks for the cart's product, finds that
// offer in the loaded store catalogue and hands it to the caller through onOffer. Where no
// app store exists the catalogue is empty, so an accepted code ends with
// "store_offer_changed" and no offer is handed on.
//
//   StorePromoField::create({.tier = "personal", .productId = id, .pricingId = "12",
//                            .initialCode = page.promoCode,
//                            .onCodeChanged = keepCode, .onOffer = keepOffer, .onPending = keepBusy})
//
// Top to bottom: the input ("store-promo-code", "promo_label", at most 64 characters, no
// counter), Apply ("promo_apply", "promo_checking" while busy) and Remove ("promo_remove"),
// the store's terms note, the applied offer's price line ("promo_store_price"), one button
// per plan the code fits when the caller takes plans, "promo_find_plan" on a cart that
// cannot take the code, and the note or error in orange. The code is always used trimmed and
// upper-cased; the input keeps what was typed. A request's answer is dropped silently when
// the field has gone or the account changed since it started; then the field only leaves
// busy. Opening the field drops an offer the caller held (onOffer none) and tells onPending
// whether a code is there to be applied.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/store/offer/store_offer.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct StorePromoFieldProps {
  toolkit::ui::KeyRef key;
  // Analytics tier: "personal", "shared" or "gift".
  std::string tier;
  // The store product the code is for; empty when the cart has none.
  std::string productId;
  // The cart's backend pricing id, as decimal text.
  std::string pricingId;
  // Shown at start and whenever the caller changes it.
  std::optional<std::string> initialCode;
  // The trimmed, upper-case code after every edit; "" after Remove.
  std::function<void(const std::string&)> onCodeChanged;
  // The applied store offer, or none whenever an applied offer is dropped.
  std::function<void(const std::optional<StoreOffer>&)> onOffer;
  // True while a typed code is not yet applied or is being applied.
  std::function<void(bool)> onPending;
  // Set: the cart cannot take a store promo; the note is shown and Apply is disabled.
  std::optional<std::string> unsupportedNote;
  // Given: plans the code fits are listed, and a picked plan map is handed to it.
  std::function<void(const json::Json&)> onPlanChosen;
  // Replaces the backend's plan lookup after a refusal that names the cart.
  std::function<toolkit::async::Future<std::vector<json::Json>>(const std::string& code)> findPlans;
  // Sent with the code as "promo_mode".
  std::optional<std::string> promoMode;
  // Confirms the found offer with the backend before it is applied: a refusal text or none.
  std::function<toolkit::async::Future<std::optional<std::string>>(const StoreOffer& offer, const std::string& code)>
      confirmSharedOffer;
  // Given: where the store is the App Store, an accepted code is handed to it with the check's
  // reply and the account revision the check began at, and the reservation it makes replaces
  // the store offer lookup; a failure text or none. After a reservation the field opens the
  // App Store's offer code redemption sheet.
  std::function<toolkit::async::Future<std::optional<std::string>>(const std::string& code, const json::Json& reply,
                                                                   int accountRevision)>
      makeAppleIntent;
};

class StorePromoField final
    : public toolkit::ui::PropsWidget<StorePromoField, toolkit::ui::StatefulWidget, StorePromoFieldProps> {
 public:
  static constexpr const char* kKey = "store-promo-field";
  static constexpr const char* kCodeKey = "store-promo-code";
  static constexpr const char* kApplyKey = "store-promo-apply";
  static constexpr const char* kRemoveKey = "store-promo-remove";
  static constexpr const char* kPriceKey = "store-promo-price";
  static constexpr const char* kFindPlanKey = "store-promo-find-plan";
  static constexpr const char* kNoteKey = "store-promo-note";
  static constexpr const char* kErrorKey = "store-promo-error";
  // The button of the plan at `index` of the list: "store-promo-plan-0", ...
  static std::string planKey(std::size_t index) { return "store-promo-plan-" + std::to_string(index); }

  // The refusal codes after which the plans the code fits are looked up.
  static bool namesTheCart(const std::optional<std::string>& errorCode);

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
