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

#include "app/features/gifts/records/gift_models.h"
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
  // The App Store route: not resuming a gift paid on the web, the checkout route is the
  // store's, and the store sells a one-off gift.
  bool native() const;
  bool storeSubscriptionTaken() const { return native() && widget().props.storeSubscriptionTaken; }
  const GiftStoreOffers& nativeOffers() const { return widget().props.appleOffers; }
  const GiftStoreOffers& nativeSubOffers() const { return widget().props.appleSubscriptionOffers; }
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
  // The notice after an attempt that could not keep its draft or threw.
  void failedDraft();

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
  std::vector<CheckoutMethod> _methods;
  std::vector<CheckoutMethod> _allMethods;
  toolkit::async::Timer _pollTimer;
  // Checks left of the running periodic check.
  int _checksLeft = 0;
  bool _observing = false;
};

}  // namespace korvel::app
