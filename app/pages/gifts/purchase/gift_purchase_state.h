#pragma once

// The state of the gift purchase page: the form (gift_purchase_form.cpp), its payment section
// (gift_purchase_payment.cpp), the web checkout with its status checks
// (gift_purchase_checkout.cpp) and the store route (gift_purchase_store.cpp). Its fields are
// public for the page's tests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/gifts/records/gift_google_quote.h"
#include "app/features/gifts/records/gift_models.h"
#include "app/features/gifts/records/gift_store_intent.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/features/gifts/store/gift_intent_form.h"
#include "app/pages/gifts/purchase/gift_purchase_page.h"
#include "app/pages/gifts/purchase/gift_purchase_rules.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/widgets/checkout/gifts/gift_kinds.h"
#include "app/widgets/checkout/methods/checkout_method_grid.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

class Preferences;

class GiftPurchasePageState final : public toolkit::ui::State<GiftPurchasePage>,
                                    public toolkit::ui::WidgetsBindingObserver {
 public:
  using Self = std::shared_ptr<GiftPurchasePageState>;
  using Weak = std::weak_ptr<GiftPurchasePageState>;
  enum class Stage { form, waiting };

  void initState() override;
  void didChangeDependencies() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;
  void didChangeAppLifecycleState(toolkit::ui::AppLifecycleState state) override;

  // ---- derived ----
  bool resuming() const { return widget().props.gift.has_value(); }
  const std::vector<GiftTerm>& availableTerms() const { return widget().props.catalog.terms; }
  const GiftTerm* selected() const;
  bool subscriptionOnRoute() const;
  bool bySubscription() const { return _billing == GiftBilling::subscription && subscriptionOnRoute(); }
  // The store route: not resuming a gift paid on the web, the checkout route is the store's,
  // and the store sells a one-off gift.
  bool native() const;
  // The store is Google Play: its flows and offer maps are taken.
  bool googleNative() const;
  // "Google Play" or "App Store".
  std::string storeName() const;
  bool storeSubscriptionTaken() const { return native() && widget().props.storeSubscriptionTaken; }
  const GiftStoreOffers& nativeOffers() const {
    return googleNative() ? widget().props.googleOffers : widget().props.appleOffers;
  }
  const GiftStoreOffers& nativeSubOffers() const {
    return googleNative() ? widget().props.googleSubscriptionOffers : widget().props.appleSubscriptionOffers;
  }
  // The store promo offer the purchase uses: the offer the promo field handed over, while the
  // selected term's selling offer is of its product; null otherwise.
  const StoreOffer* activeGiftPromo() const;
  // A promo code is a store promo here: the store route of a new purchase, the catalogue's App
  // Store promo switch on and its promo billings holding this purchase's billing.
  bool storePromoOnRoute() const;
  // The terms on offer for the route: the catalogue's, or those the store sells.
  std::vector<GiftTerm> termsOnOffer() const;
  // The store offers the purchase sells from: the subscription ones when bought so.
  const GiftStoreOffers& sellingOffers() const { return bySubscription() ? nativeSubOffers() : nativeOffers(); }
  // The form as a store intent sends it.
  GiftIntentForm intentForm() const;
  std::string promoCartKey() const;
  // The quote while it still applies to the cart and the typed code.
  const PromoQuote* validPromo() const;
  std::string payAmountLabel() const;
  GiftForm form() const;

  // ---- the form (gift_purchase_form.cpp) ----
  toolkit::ui::WidgetPtr formView(toolkit::ui::BuildContext& context);
  toolkit::ui::WidgetPtr preview(double maxWidth);
  void chooseBilling(GiftBilling billing);
  void applyBillingMethods();
  // The delivery moment: the date picker (today to a year ahead, at the chosen day or
  // tomorrow), then the time picker (at the chosen time or 09:00; dismissing it takes 09:00).
  // Dismissing the date picker changes nothing.
  static toolkit::async::Task<> _pickDate(Weak weak);

  // ---- the payment section (gift_purchase_payment.cpp) ----
  toolkit::ui::WidgetPtr paymentSection(toolkit::ui::BuildContext& context);

  // ---- the web checkout (gift_purchase_checkout.cpp) ----
  toolkit::ui::WidgetPtr waitingView(toolkit::ui::BuildContext& context);
  static toolkit::async::Task<> _pay(Weak weak);
  static toolkit::async::Task<> _openPayment(Weak weak);
  void _poll();
  static toolkit::async::Task<bool> _checkOnce(Weak weak);
  static toolkit::async::Task<> _resume(Weak weak);
  void _resumeFail(std::string text);

  // ---- the store route (gift_purchase_store.cpp) ----
  static toolkit::async::Task<> _payApple(Weak weak, std::int64_t termMonths, bool bySubscription);
  static toolkit::async::Task<> _payGoogle(Weak weak, std::int64_t termMonths);
  static toolkit::async::Task<> _payGoogleSubscription(Weak weak, std::int64_t termMonths);
  // The store's region: its country code within 2 s, trimmed and upper-cased; "" on any
  // failure or time-out.
  static toolkit::async::Task<std::string> _googleRegion();
  // The Google Play one-off price check failed: the draft (when given) goes, and the notice
  // names the store (or, resuming with an expired quote, says the quote expired).
  void _storePriceMismatch(std::shared_ptr<Preferences> prefs, std::optional<std::string> draftKey,
                           std::optional<std::string> productId, std::optional<GiftGoogleQuote> quote);
  // Keeps the selected term among the terms on offer (after a billing change).
  void _fitTerm();
  // The notice after an attempt that could not keep its draft or threw.
  void failedDraft();

  // ---- the store promo offer (gift_purchase_store_promo.cpp) ----
  // Opens the dialog of the store promo field for the selected term.
  static toolkit::async::Task<> _openGiftStorePromo(Weak weak);
  // The App Store promo intent maker the field is given: reserves the gift for the code and
  // the store offer of the promo reply ("product_id", "offer_id") while the account revision
  // still equals `accountRevision`.
  static toolkit::async::Task<DataOrFailure<GiftAppleIntent>> _createAppleGiftPromoIntent(Weak weak, std::string promoCode,
                                                                                          json::Json promoReply,
                                                                                          int accountRevision);

  Self self() { return std::static_pointer_cast<GiftPurchasePageState>(shared_from_this()); }
  bool current() const;

  std::int64_t _term = 1;
  std::shared_ptr<toolkit::ui::TextEditingController> _recipientName = std::make_shared<toolkit::ui::TextEditingController>();
  std::shared_ptr<toolkit::ui::TextEditingController> _messageText = std::make_shared<toolkit::ui::TextEditingController>();
  std::shared_ptr<toolkit::ui::TextEditingController> _senderName = std::make_shared<toolkit::ui::TextEditingController>();
  std::shared_ptr<toolkit::ui::TextEditingController> _email = std::make_shared<toolkit::ui::TextEditingController>();
  std::optional<std::string> _lang;
  std::string _design = "jelly";
  bool _deliver = false;
  // The delivery moment on the device's clock; none: send at once.
  std::optional<time::WallTime> _sendAt;
  bool _copyToMe = false;
  GiftBilling _billing = GiftBilling::once;
  std::string _method;
  std::string _promoText;
  std::shared_ptr<const PromoQuote> _promoQuote;
  bool _busy = false;
  std::optional<std::string> _error;
  Stage _stage = Stage::form;
  std::optional<GiftCreated> _created;
  bool _done = false;
  int _accountRevision = 0;
  bool _resumeFailed = false;
  // The last opening of the payment page found no browser: the waiting view shows the link.
  bool _browserUnavailable = false;
  std::vector<CheckoutMethod> _methods;
  std::vector<CheckoutMethod> _allMethods;
  toolkit::async::Timer _pollTimer;
  // The store promo: the code as the field last reported it, the offer it handed over and the
  // code that offer was applied with (trimmed, upper-case; none without an offer), and the
  // draft key of the remembered App Store promo attempt.
  std::string _storePromoCode;
  std::optional<StoreOffer> _storeOffer;
  std::optional<std::string> _storePromoLabel;
  std::optional<std::string> _promoDraftKey;
  // Checks left of the running periodic check.
  int _checksLeft = 0;
  bool _observing = false;
};

}  // namespace korvel::app
