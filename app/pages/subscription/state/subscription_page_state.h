#pragma once

// SubscriptionPageState: the one state object of the subscription page. Its fields hold
// everything a purchase needs while the page is open; the page's flows are free functions in
// the folders beside this one, each taking the state by reference:
//
//   toolkit::async::Task<void> startWebCheckout(std::shared_ptr<SubscriptionPageState> page);
//   bool bindingRescueOffered(const SubscriptionPageState& page);
//
//   state/         the fields and the basics (currency, notice stamps)
//   start/         initState and the loads it starts, dispose, the app-lifecycle reaction
//   screen/        build: which view shows in which state; releasing a held checkout
//   frame/         the views' shared parts: scaffold, notices, legal links, hints, prices
//   checkout_view/ the in-app checkout view (tariffs, plans, methods, quantity, totals)
//   pricing/       web plans, terms, trial and pricing choices, checkout country and methods
//   web_checkout/  the web checkout attempt, the order with its dialogs and hold, the payment
//                  page and the return, the web action bar, order handoff and launch
//   rescue/        gateway alternatives, rescue offers and fallback cards, checkout account
//   promo/ trial/  promo codes and trials on the page
//   slots/         slots, one-time quantities, shared seats and the referral balance
//   free_order/    the free order
//   store/         the store route: catalogue, shared-seat quotes, the store purchase, its view
//
// The flows call each other in both directions (an attempt re-quotes the promo, the promo's
// pay-without button starts an attempt), so each folder's headers are its interface and include
// nothing but this folder and lower ones, while its sources live in its src/ subfolder and may
// include any folder's headers.
//
// Field names are the design's (a leading underscore and a lower-case letter, kept as
// written). Everything runs on the app's event loop, so nothing has a lock. A result is applied
// only while it is still wanted: `_consumerCurrent()` (mounted, the page's account scope still
// the current native session, the opener's `isCurrent` not saying no) and the request's own
// token or generation still the latest. An operation that waits keeps the state alive with
// `auto self = page.self();` and re-checks before touching it. Change fields, then rebuild().
// Fields a folder keeps for its own rules stand in that folder's block at the end of the class.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/models/account_info.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/models/free_tier/free_vpn_error.h"
#include "app/models/free_tier/free_vpn_location.h"
#include "app/models/vpn_package_model.h"
#include "app/pages/subscription/quantity/one_time_slot_locations.h"
#include "app/pages/subscription/state/notice_stamp.h"
#include "app/pages/subscription/subscription_page.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/orders/order_response.h"
#include "app/services/checkout/orders/shared_store_quote.h"
#include "app/services/checkout/pending_order.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/services/checkout/recurring/recurring_subscription.h"
#include "app/services/checkout/subscription_slots.h"
#include "app/services/checkout/trial_offer.h"
#include "app/services/store/catalog/store_catalog_cancel.h"
#include "app/services/store/offer/store_offer.h"
#include "app/services/store/refusal/store_refusal.h"
#include "app/widgets/checkout/promo/promo_code_field.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// A request identity: a fresh one per request; an answer applies only while the field still
// holds the identity it was made under.
using RequestToken = std::shared_ptr<const int>;
inline RequestToken newRequestToken() { return std::make_shared<const int>(0); }

// The form as it was when the inline trial was accepted: method, pricing id, quantity,
// auto-renewal.
struct TrialRestore {
  std::string method;
  std::optional<std::string> pricingId;
  int quantity = 1;
  bool recurring = true;
};

class SubscriptionPageState final : public toolkit::ui::State<SubscriptionPage>,
                                    public toolkit::ui::WidgetsBindingObserver {
 public:
  SubscriptionPageState();
  ~SubscriptionPageState() override;

  // ---- Account and currency
  // Account info requested for checkout (getAccountInfo with forCheckout); compared to detect
  // a stale checkout context. Unset until first requested.
  std::optional<toolkit::async::Future<DataOrFailure<AccountInfo>>> _trialAccount;
  RequestToken _accountSourceToken;
  // The account revision when the page opened (or after a test-drive sign-in).
  int _trialPageAccountRevision = 0;
  // The page's account scope (set in initState).
  std::optional<AccountRequestScope> _consumerAccount;
  int _noticeSerial = 0;

  // ---- Checkout context and country
  bool _checkoutContextRefreshing = false;
  bool _installChannelResolving = false;
  int _checkoutContextGeneration = 0;
  // Upper-case checkout country ("RU"); empty while unknown.
  std::string _checkoutCountry;
  bool _gatewayAllowed = false;
  // Web (gateway) route; none until initState ends; false (the store route) only where a store
  // plug-in is installed and its catalogue has not said that no store is there.
  std::optional<bool> _webRoute;

  // ---- Tariff, term and quantity
  bool _sharedTier = false;
  bool _freeTariff = false;
  std::optional<std::vector<Pricing>> _webPricing;
  std::optional<std::vector<Pricing>> _sharedExitPricing;
  int _storeQuantity = 1;
  std::optional<int> _upgradeFromQuantity;
  std::optional<int> _initialUpgradeFromQuantity;
  bool _personalSubscriptionMode = true;
  bool _storeModeTouched = false;
  std::optional<std::string> _selectedPricingId;
  int _webQuantity = 1;
  std::optional<int> _oneTimeCountChoice;
  // The picks of the extra one-time places, in place order; none: not chosen yet.
  std::vector<std::optional<SlotPlaceChoice>> _oneTimeExtraLocations;

  // ---- Store route (with no store plug-in these stay at their initial values except where a
  // rule of the web route sets them)
  std::shared_ptr<StoreCatalogCancel> _catalogCancel = std::make_shared<StoreCatalogCancel>();
  std::optional<std::string> _sharedQuoteStorefront;
  std::map<std::string, SharedStoreQuote> _sharedQuotes;
  int _sharedQuoteGeneration = 0;
  bool _sharedQuotesLoading = false;
  std::optional<std::string> _selectedProductId;
  std::optional<std::string> _storeError;
  std::optional<NoticeStamp> _storeErrorStamp;
  bool _storeErrorIsInfo = false;
  bool _storeBuyBusy = false;
  bool _storePurchasing = false;
  bool _storeSubscription = false;
  bool _storeSubscriptionBought = false;
  bool _storePurchaseStarted = false;
  std::vector<StoreProductDetails> _storeProducts;
  bool _storeCatalogLoading = false;
  std::optional<StoreOffer> _storePromoOffer;
  std::optional<std::string> _storePromoCode;
  bool _storePromoBusy = false;
  std::optional<int> _storePromoRevision;
  bool _storePlanTouched = false;
  std::optional<StoreRefusal> _storeRefusal;

  // ---- Web checkout
  RequestToken _purchaseToken;
  bool _checkoutHeld = false;
  std::optional<std::string> _heldMethod;
  std::optional<std::string> _holdCause;
  std::optional<PromoBlock> _webPromoBlock;
  std::optional<std::string> _webMessage;
  std::optional<NoticeStamp> _webMessageStamp;
  bool _webMessageIsInfo = false;
  bool _promoFailureShown = false;
  std::string _webMethod = "stripe_card";
  bool _webBusy = false;
  bool _webRecurring = true;
  bool _webModeChosen = false;
  bool _webModeTouched = false;
  bool _ruSbpDefaultApplied = false;
  bool _gatewayMethodInitialized = false;
  bool _webMethodTouched = false;
  bool _orderHandoffShown = false;
  bool _awaitingPaymentReturn = false;
  std::optional<std::set<std::string>> _servicesBeforePayment;
  std::optional<std::string> _lastOrderMethod;
  bool _lastOrderRecurring = false;
  std::optional<GatewayUnavailable> _gatewayUnavailable;
  bool _gatewaySheetOpen = false;
  std::optional<int> _capacityAcceptedQuantity;
  bool _orderCreated = false;
  bool _replacingInvoiceClaimed = false;

  // ---- Promo
  std::string _promoCode;
  std::string _linkedPromoCode;
  std::string _linkedPromoApplied;
  std::string _serverAutoPromoCode;
  bool _linkedPromoDismissed = false;
  bool _promoTouched = false;
  std::optional<std::string> _appliedPromoCode;
  std::string _promoSource = "manual";
  std::vector<json::Json> _promoSuggestions;
  std::optional<std::string> _promoSuggestionsCartKey;
  std::shared_ptr<PromoCodeFieldController> _promoField = std::make_shared<PromoCodeFieldController>();
  // Each the cart key, a line feed and the upper-case code.
  std::optional<std::string> _promoFailedKey;
  std::optional<std::string> _promoRetryKey;
  std::optional<PromoQuote> _promoQuote;
  RequestToken _promoRequestToken;
  std::optional<std::string> _autoDiscountCode;
  bool _promoChosenOverTrial = false;

  // ---- Trial
  bool _trialSelected = false;
  bool _trialMethodSet = false;
  std::optional<TrialOffer> _inlineTrialOffer;
  std::optional<TrialOffer> _acceptedTrial;
  bool _inlineTrialCardRecorded = false;
  std::optional<TrialRestore> _trialRestore;
  bool _termPicked = false;
  bool _widgetTrialWithdrawn = false;
  bool _inlineTrialLeft = false;
  bool _inlineTrialCollapsed = false;
  std::optional<std::string> _trialPricingId;
  bool _cryptoTrialWithdrawn = false;
  bool _cryptoOnlyNoteRecorded = false;
  bool _trialRefused = false;

  // ---- Free order
  bool _freeChoiceOffered = false;
  bool _freeSubmitting = false;
  bool _freeCatalogLoading = false;
  std::optional<std::string> _freeProblem;
  std::optional<FreeVpnCapabilities> _freeCapabilities;
  std::vector<FreeVpnLocation> _freeLocations;
  std::optional<FreeDomesticPolicy> _freePolicy;
  std::vector<int> _freeSelectedIds;
  std::optional<FreeVpnError> _freeError;
  bool _freePreOfferAccepted = false;

  // ---- Slots, one-time and shared seats
  SubscriptionSlots _sharedSlots;
  SubscriptionSlots _slots;
  RequestToken _sharedSlotsToken;
  RequestToken _slotsRequestToken;
  RequestToken _freeSlotUseToken;
  RequestToken _recurringRequestToken;
  std::optional<toolkit::async::Future<SubscriptionSlots>> _slotsFuture;
  bool _freeSlotUsing = false;
  std::optional<std::vector<VpnCountry>> _slotCatalog;
  bool _slotCatalogLoading = false;
  std::optional<std::string> _slotNoticeText;
  bool _sharedUpgradeFloorApplied = false;

  // ---- Recurring subscriptions
  std::optional<RecurringSubscription> _recurring;
  std::optional<RecurringSubscription> _sharedRecurring;
  bool _recurringLoaded = false;

  // ---- Referral, invite plan and home direct
  double _referralBalance = 0.0;
  bool _useReferralBalance = false;
  std::optional<std::string> _invitePlan;
  bool _invitePlanApplied = false;
  bool _invitePlanScheduled = false;
  bool _homeDirect = false;
  bool _homeDirectTouched = false;
  std::optional<DirectCountry> _purchaseHomeCountry;

  // ---- Rescue cards
  bool _bindingRescueShown = false;
  bool _pairDownsellRescueShown = false;
  bool _cryptomusPromptShown = false;
  std::optional<PendingOrder> _cryptomusPendingOrder;
  std::vector<std::shared_ptr<toolkit::async::Timer>> _rescueTimers;

  // ---- Shared quote timer
  std::shared_ptr<toolkit::async::Timer> _sharedQuoteTimer;

  // ---- basics (state/subscription_page_state.cpp)

  const SubscriptionPageProps& props() const { return widget().props; }
  // A strong handle for an operation that waits (keeps the state alive, not mounted).
  std::shared_ptr<SubscriptionPageState> self();
  // The page behind a weak handle while it is still mounted; null otherwise.
  static std::shared_ptr<SubscriptionPageState> mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak);
  // Mounted, the page's scope is the current native session, the opener's test says yes.
  bool _consumerCurrent() const;
  // The same test as a CurrencyTest for backend calls and waits (holds the page weakly).
  CurrencyTest consumerTest();
  // A new notice stamp for the current account revision (advances _noticeSerial).
  NoticeStamp nextNoticeStamp();
  // Runs `change` and redraws while mounted (setState); after unmounting the change runs
  // without a redraw.
  void rebuild(const std::function<void()>& change = {});

  // ---- the toolkit's hooks (start/, frame/)
  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;
  void didChangeAppLifecycleState(toolkit::ui::AppLifecycleState state) override;

  // ---- fields of the folders (one block per folder; add yours below its heading)
  // start/
  toolkit::ui::WidgetsBinding* _binding = nullptr;
  // The listener on BindingRescue's unfinished-payment value while the page is open.
  std::optional<std::uint64_t> _unfinishedListener;
  // frame/
  // checkout_view/
  // pricing/
  // The last answer of the checkout account request (none until the first; a failure too).
  std::optional<DataOrFailure<AccountInfo>> _checkoutAccountInfo;
  // Gateway checkout allowed only through the sticky gateway session.
  bool _gatewayStickyConfirmed = false;
  // The remembered checkout-country load: the account request and generation it is for, and
  // its answer (gateway allowed; none when it went stale).
  std::optional<toolkit::async::Future<DataOrFailure<AccountInfo>>> _checkoutCountryRequest;
  int _checkoutCountryGeneration = -1;
  std::optional<toolkit::async::Future<std::optional<bool>>> _checkoutCountryAnswer;
  // web_checkout/
  // The last order call reopened an existing entry order instead of making one.
  bool _entryOrderReopened = false;
  // The attempt that handed the payment to the browser: its account revision, its still-current
  // test, the after-payment invitation it would show and the invoice of its order; read by
  // the return check.
  std::optional<int> _paymentReturnRevision;
  CurrencyTest _paymentReturnTest;
  std::optional<std::string> _paymentReturnInvite;
  std::optional<std::string> _paymentReturnInvoiceId;
  // The payment return is being checked (one check at a time).
  bool _paymentReturnChecking = false;
  // rescue/
  // The newest checkout account source the page follows, the newest of those that answered
  // with data, and the stamp (expected account revision, sequence) of the tracked one.
  std::optional<toolkit::async::Future<DataOrFailure<AccountInfo>>> _trackedAccountSource;
  std::optional<toolkit::async::Future<DataOrFailure<AccountInfo>>> _lastGoodAccountSource;
  std::pair<int, int> _accountSourceStamp{0, 0};
  int _accountSourceSequence = 0;
  // promo/
  // trial/
  // slots/
  // free_order/
  // store/
  // The account info the store action bar waits for, and its notice stamp.
  std::optional<toolkit::async::Future<DataOrFailure<AccountInfo>>> _accountInfoFuture;
  std::optional<NoticeStamp> _accountInfoStamp;
  // The success page of the current store attempt was pushed.
  bool _storeSuccessShown = false;
  // The user chose one-time or auto-renewal on the store's toggle (cleared with the tariff).
  bool _storeRenewalChosen = false;
};

// A text in the page's language (the app's while the page is not shown).
std::string pageText(const SubscriptionPageState& page, const std::string& key, const toolkit::l10n::Args& args = {});

// The account info read for checkout, when the last read succeeded; null otherwise.
const AccountInfo* checkoutInfo(const SubscriptionPageState& page);

}  // namespace korvel::app
