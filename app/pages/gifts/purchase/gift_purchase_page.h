#pragma once

// GiftPurchasePage (route "Gift Purchase Page", key "gift-purchase-page"): where a signed-in
// user composes a gift subscription and pays for it on the web. The form takes the term, the
// billing (once, or a subscription where the catalogue sells one), the card's texts, language
// and design with a live preview, an e-mail delivery (at once, or at a day and time chosen on
// the date and time pickers), the payment method and a promo code. Pay
// creates the unpaid gift, opens the gateway's page in the external browser and waits: the
// gift's status is asked every pollEvery (at most kMaxChecks times after each opening of the
// payment page), whenever the app returns to the foreground and on the user's request. A
// settled gift replaces the page by the gift ready page; a cancelled payment returns to the
// form. Opened for an unpaid gift (`gift`), the page resumes its payment straight away.
//
//   MyNavigator::pushToRight(context, GiftPurchasePage::kRouteName,
//       GiftPurchasePage::create({.catalog = access.catalog, .checkout = access.checkout,
//                                 .checkoutCountry = access.checkoutCountry}));
//   MyNavigator::pushToRight(context, GiftPurchasePage::kRouteName,
//       GiftPurchasePage::create(GiftPurchasePage::resuming(gift)));
//
// Given store offers on the store's checkout route, Pay instead reserves the gift with a store
// intent and has the store charge it (gift_purchase_store.cpp, App Store and Google Play);
// there a promo code becomes a store promo offer (gift_purchase_store_promo.cpp). This platform has
// no app store: the page is given no store offers, every purchase pays on the web, and a gift
// paid through a store is not resumed here ("gift_resume_wrong_store").

#include <optional>
#include <string>

#include "app/features/gifts/access/gift_purchase_access.h"
#include "app/features/gifts/catalog/gift_catalog.h"
#include "app/features/gifts/records/gift_models.h"
#include "app/services/checkout/entry/checkout_route.h"
#include "lib/time/clock.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct GiftPurchasePageProps {
  toolkit::ui::KeyRef key;
  // The unpaid gift whose payment is resumed; none for a new purchase.
  std::optional<Gift> gift;
  GiftCatalog catalog;
  // Where the page was opened from, for analytics: "gifts_page" or "resume".
  std::string source = "gifts_page";
  CheckoutDecision checkout;
  // Orders the web payment methods.
  std::string checkoutCountry;
  // The App Store's gift offers by term (paid once, and as a subscription). Where a store
  // sells them and the checkout route is the store, the page pays through the store; without
  // them (no store here) it pays on the web.
  GiftStoreOffers appleOffers;
  GiftStoreOffers appleSubscriptionOffers;
  // The same from Google Play, where that is the store.
  GiftStoreOffers googleOffers;
  GiftStoreOffers googleSubscriptionOffers;
  // The account already has an App Store gift subscription that is active or pending: the
  // store sells it the one-off gift instead.
  bool storeSubscriptionTaken = false;
};

class GiftPurchasePage final
    : public toolkit::ui::PropsWidget<GiftPurchasePage, toolkit::ui::StatefulWidget, GiftPurchasePageProps> {
 public:
  static constexpr const char* kRouteName = "Gift Purchase Page";
  static constexpr int kMaxChecks = 60;
  // Two columns (form and preview) from this width on.
  static constexpr double kWideLayout = 900;

  static constexpr const char* kPageKey = "gift-purchase-page";
  static constexpr const char* kPayKey = "gift-pay";
  static constexpr const char* kErrorKey = "gift-purchase-error";
  static constexpr const char* kWaitingKey = "gift-waiting";
  static constexpr const char* kCheckKey = "gift-check-payment";
  static constexpr const char* kReopenKey = "gift-reopen-payment";
  static constexpr const char* kResumeRetryKey = "gift-resume-retry";
  static constexpr const char* kResumeBackKey = "gift-resume-back";
  static constexpr const char* kRecipientKey = "gift-recipient-name";
  static constexpr const char* kMessageKey = "gift-message";
  static constexpr const char* kSenderKey = "gift-sender-name";
  static constexpr const char* kLanguageKey = "gift-card-language";
  static constexpr const char* kDeliverySwitchKey = "gift-delivery-switch";
  static constexpr const char* kDeliveryEmailKey = "gift-delivery-email";
  static constexpr const char* kDeliveryNowKey = "gift-delivery-now";
  static constexpr const char* kDeliveryDateKey = "gift-delivery-date";
  static constexpr const char* kDeliveryCopyKey = "gift-delivery-copy-me";
  static constexpr const char* kBillingHintKey = "gift-billing-hint";
  static std::string termKey(std::int64_t months) { return "gift-term-" + std::to_string(months); }
  static std::string designKey(const std::string& design) { return "gift-design-" + design; }
  static std::string billingKey(const char* billing) { return std::string("gift-billing-") + billing; }

  // The interval of the payment check.
  static time::Duration pollEvery;

  // The page's inputs for resuming an unpaid gift: the default catalogue, no store offers,
  // the store decision, no checkout country.
  static GiftPurchasePageProps resuming(Gift gift);

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
