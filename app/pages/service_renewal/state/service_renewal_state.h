#pragma once

// ServiceRenewalState: the one state object of the renewal page. Its fields hold everything a
// renewal needs while the page is open; the page's flows are free functions in the folders
// beside this one, each taking the state by reference (or a strong handle by value when they
// wait):
//
//   state/     the fields, the derived values and the synchronous choices of the controls
//   load/      the load of the renewal offer, the access context, the referral balance and a
//              linked promo code; the page's start, disposal and return to the foreground
//   watch/     the payment watch (a reload every 5 s, at most 24 per watch)
//   checkout/  the renew control (web checkout, the recurring subscriptions page, the store
//              pages), the automatic renewal and the promo codes
//   view/      what the page shows for the state
//   tests/     the tests over the local backend, and the page world they share
//
// Field names are the design's (a leading underscore and a lower-case letter, kept as
// written). Everything runs on the app's event loop, so nothing has a lock. A result is
// applied only while it is still wanted: `_consumerCurrent()` (mounted, the page's account
// scope still the current native session, the opener's `isCurrent` not saying no) and the
// step's own token still the newest of its kind. Change fields, then rebuild().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/service_renewal/service_renewal_page.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/cancel/service_renewal_info.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/widgets/checkout/methods/checkout_method_grid.h"
#include "app/widgets/checkout/promo/promo_code_field.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// An identity: a fresh one per load, order action, watch or promo request; a step goes on
// only while the field still holds the identity it was started under.
using RenewalToken = std::shared_ptr<const int>;
inline RenewalToken newRenewalToken() { return std::make_shared<const int>(0); }

// The period of the payment watch and the most reloads one watch makes.
inline constexpr std::chrono::seconds kRenewalWatchPeriod{5};
inline constexpr int kRenewalWatchMaxReloads = 24;

// What triggers the invite offer once a renewal is seen, with its wire value.
inline constexpr const char* kInviteTriggerGateway = "gateway";
inline constexpr const char* kInviteTriggerApplePay = "apple_pay";
inline constexpr const char* kInviteTriggerBalance = "balance";

class ServiceRenewalState final : public toolkit::ui::State<ServiceRenewalPage>,
                                  public toolkit::ui::WidgetsBindingObserver {
 public:
  ServiceRenewalState();
  ~ServiceRenewalState() override;

  // ---- Account
  // The props' scope, else the one captured when the page was created (set in initState).
  std::optional<AccountRequestScope> _consumerAccount;

  // ---- The offer and the page's messages
  std::optional<ServiceRenewalInfo> _info;
  bool _loading = true;
  // Cleared when an action starts.
  std::optional<std::string> _error;
  std::optional<std::string> _notice;

  // ---- Checkout access and referral balance (from the last load)
  bool _gatewayAllowed = false;
  std::string _checkoutCountry;
  double _referralBalance = 0;
  bool _useBalance = false;

  // ---- One-time choice
  std::optional<std::string> _selectedPricingId;
  // Empty on the full page, "stripe_card" in the sheet (set at creation).
  std::string _method;

  // ---- Promo
  std::string _promoCode;
  std::string _linkedPromo;
  bool _promoDropped = false;
  std::optional<std::string> _appliedPromoCode;
  std::string _promoKind = "manual";
  // Shared with the promo field, which compares quotes by identity.
  PromoQuotePtr _promoQuote;

  // ---- Order and payment
  bool _busy = false;
  bool _subPageOpen = false;
  bool _awaitingPayment = false;
  std::optional<std::string> _paidUntilBefore;
  bool _renewed = false;
  // kInviteTriggerGateway, kInviteTriggerApplePay or kInviteTriggerBalance.
  std::optional<std::string> _inviteTrigger;

  // ---- Automatic renewal
  bool _subscribeMode = false;
  std::optional<std::string> _subPricingId;
  std::string _subMethod;
  bool _subscribing = false;
  bool _subscribed = false;
  bool _payOnce = false;

  // ---- Payment watch
  std::shared_ptr<toolkit::async::Timer> _watchTimer;
  int _watchTicks = 0;

  // ---- Identities of the newest steps
  RenewalToken _loadToken;
  RenewalToken _actionToken;
  RenewalToken _watchToken;
  RenewalToken _promoRequestToken;

  // The store path's result; never set on this platform.
  bool _storeDone = false;

  // ---- Derived values (state/src/service_renewal_derived.cpp)
  // Mounted, `_consumerAccount` the current native session, the opener's test not false.
  bool _consumerCurrent() const;
  // The account revision `_consumerAccount` captured.
  int _accountRevision() const;
  // The info's renewal action ("" without info); "gateway" is "pay" when (forcePay or
  // `_payOnce`) and the info's canPay.
  std::string _effectiveAction() const;
  // The option chosen (`_selectedPricingId`, else the info's pricing id), else the first;
  // null without info or options. Points into `_info`.
  const RenewalOption* _option() const;
  std::string _pricingId() const;
  bool _otherTerm() const;
  // accountRevision of MyAPI now, the service id, `_pricingId`, `_method`, joined by "|".
  std::string _promoCartKey() const;
  // `_promoQuote` when it is for `_promoCartKey`, its code is `_promoCode` and it has not
  // expired; else null.
  PromoQuotePtr _validPromo() const;
  bool _promoFromLink() const;
  double _bonusTotal() const;
  double _bonusApplied() const;
  bool _russianMethods() const;
  std::vector<CheckoutMethod> _methods() const;
  // The info's subscribe offer while the action is "pay" with web checkout; null otherwise.
  const SubscribeOffer* _offer() const;
  bool _showOffer() const;
  std::vector<CheckoutMethod> _subMethods() const;
  const RenewalOption* _subOption() const;
  // Always null on this platform (web checkout is always allowed).
  const SubscribeOffer* _storeOffer() const;

  // The page's language code, lower case, without region ("en" when none is known).
  std::string pageLanguage() const;
  // The translated text of a key in the page's language.
  std::string text(const std::string& key) const;

  // ---- basics (state/src/service_renewal_state.cpp)
  const ServiceRenewalPageProps& props() const { return widget().props; }
  // A strong handle for a step that waits (keeps the state alive, not mounted).
  std::shared_ptr<ServiceRenewalState> self();
  // The page behind a weak handle while it is still mounted; null otherwise.
  static std::shared_ptr<ServiceRenewalState> mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak);
  // `_consumerCurrent` as a test for backend calls and waits (holds the page weakly).
  CurrencyTest consumerTest();
  // `consumerTest` that also needs `action` to be the page's newest order action.
  CurrencyTest actionTest(RenewalToken action);
  // Runs `change` and redraws while mounted (setState); after unmounting the change runs
  // without a redraw.
  void rebuild(const std::function<void()>& change = {});

  // ---- the toolkit's hooks (load/src/renewal_lifecycle.cpp)
  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;
  void didChangeAppLifecycleState(toolkit::ui::AppLifecycleState state) override;

  toolkit::ui::WidgetsBinding* _binding = nullptr;
};

// ---- The controls' choices (state/src/renewal_choices.cpp); each rebuilds the page.

// A one-time term: ignored while `_busy` or `_awaitingPayment` and for the option already
// chosen; else `_selectedPricingId`, `_promoQuote` cleared, then _restoreLinkedPromoIfDropped.
void chooseRenewalTerm(ServiceRenewalState& page, const std::string& pricingId);
// A one-time method other than `_method`: `_method`, then _restoreLinkedPromoIfDropped.
void chooseRenewalMethod(ServiceRenewalState& page, const std::string& methodId);
// The promo field's text: `_promoCode`; `_appliedPromoCode` cleared unless equal; an empty
// text sets `_promoDropped` and forgets the linked code (PromoLinks::clear).
void editRenewalPromoCode(ServiceRenewalState& page, const std::string& code);
// A quote the promo field delivered (or null), kept while `_consumerCurrent`.
void takeRenewalPromoQuote(ServiceRenewalState& page, PromoQuotePtr quote);
// Puts the linked code back into an empty promo code unless the user emptied the field (after
// a term change, a method change and an automatic method switch). No rebuild of its own.
void _restoreLinkedPromoIfDropped(ServiceRenewalState& page);
// The referral balance switch.
void setRenewalUseBalance(ServiceRenewalState& page, bool use);
// Leaves the subscribe section: `_subscribeMode` and `_error` cleared.
void closeRenewalSubscribe(ServiceRenewalState& page);
// A subscription method: `_subMethod`.
void chooseRenewalSubMethod(ServiceRenewalState& page, const std::string& methodId);
// A subscription term (ignored while `_busy` or `_awaitingPayment`): `_subPricingId`.
void chooseRenewalSubTerm(ServiceRenewalState& page, const std::string& pricingId);

}  // namespace korvel::app
