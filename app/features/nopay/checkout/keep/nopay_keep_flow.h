#pragma once

// NopayKeepFlow: keeping the route of a free test drive — buying a paid service for the
// same exit (and for a pair route the same entry) without choosing anything again. It turns
// the tested route into an order plan (the backend's carry-over first, then the catalogue,
// then the places the user saw), signs a guest in when the order needs an account, opens the
// purchase page preset with the order and the test drive's checkout card, falls back to the
// ordinary order list when no order can be built, and after payment hands the test tunnel
// over to the bought service and connects it.
//
//   auto flow = NopayKeepFlow::create({.engine = engine, .host = host});
//   co_await flow->keep(pageContext);                       // the keep button
//   bool taken = co_await flow->openTestCart(pageContext, request);   // a purchase entry
//
// One flow exists per flow object of the test drive's screens. Everything runs on the app's
// event loop; after every wait the flow checks that the page is still there and that the
// account it started for is still the current one (a changed account ends it quietly, or as
// "account_changed" for the keep button). The busy flag is the one guard: a second keep press
// joins the running keep, any other entry while busy is refused with the keep-busy message.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/checkout/keep/nopay_cart_entry.h"
#include "app/features/nopay/checkout/keep/nopay_keep_host.h"
#include "app/features/nopay/checkout/keep/nopay_keep_screens.h"
#include "app/features/nopay/checkout/keep/nopay_test_cart_link.h"
#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/price/nopay_order_plan.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/models/vpn_package_model.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/split_intent/split_intent.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

struct NopayCheckoutPagesInputs;
struct NopayCheckoutPagesOutcome;

// The opener's page: its live build context, null once it is gone.
using NopayPage = std::function<toolkit::ui::BuildContext*()>;

class NopayKeepFlow : public std::enable_shared_from_this<NopayKeepFlow> {
 public:
  struct Inputs {
    std::shared_ptr<NopayEngine> engine;
    NopayKeepHost host;
    NopayKeepScreens screens;
    // The route checks are held a moment after the purchase page returns (the app was in the
    // background); empty: nothing held.
    std::function<void()> holdAfterResume;

    // Seams over the app's services; empty: the app's own (the account session, the API
    // client's token, the catalogue, the split intent, the purchase page loop, the API
    // client's connection pool).
    std::function<AccountRequestScope()> captureScope;
    std::function<bool()> hasAccessToken;
    std::function<toolkit::async::Future<DataOrFailure<std::vector<VpnCountry>>>(AccountRequestScope)> fetchCatalogue;
    std::function<std::optional<std::vector<VpnCountry>>(AccountRequestScope)> peekCatalogue;
    std::function<std::optional<std::vector<VpnCountry>>()> peekAnyCatalogue;
    std::function<toolkit::async::Future<bool>(AccountRequestScope, bool, CurrencyTest, SplitIntentOptions)>
        sendSplitIntent;
    std::function<toolkit::async::Future<NopayCheckoutPagesOutcome>(NopayPage, NopayCheckoutPagesInputs)> openPages;
    std::function<void()> dropPooledConnections;
  };

  static std::shared_ptr<NopayKeepFlow> create(Inputs inputs);
  explicit NopayKeepFlow(Inputs inputs);

  // The keep button. Completes when the run ends; a second press while it runs joins it.
  toolkit::async::Future<void> keep(NopayPage page, bool preferTrial = false,
                                    NpRegisterReason reason = NpRegisterReason::keep);
  // A purchase entry offering the remembered test cart: true when this flow handled it (a
  // checkout was shown, or it refused because it was busy); false when the caller opens the
  // ordinary order list itself.
  toolkit::async::Future<bool> openTestCart(NopayPage page, NopayTestCartRequest request);
  // The bonus sign-in button; nothing while busy.
  toolkit::async::Future<void> signInForBonus(NopayPage page);
  // After payment: hands the test tunnel over, connects the bought service and greets it.
  // Runs once per flow; later calls only forget the test cart.
  toolkit::async::Future<void> switchToPaid(NopayPage page, std::optional<NopayOrderPlan> plan, bool homeDirect,
                                            std::optional<AccountRequestScope> accountScope = std::nullopt);
  std::optional<NpRegisterReason> takePendingKeepReason() { return std::exchange(_pendingKeepReason, std::nullopt); }
  // The engine's event log.
  NopayEventSink ui() const;

  bool busy() const { return _busy; }
  const std::shared_ptr<toolkit::async::ValueNotifier<bool>>& busyListenable() const { return _busyListenable; }
  bool checkoutOpened() const { return _checkoutOpened; }
  bool switchedToPaid() const { return _switchedToPaid; }
  bool preferTrial() const { return _preferTrial; }
  const NopayCartEntry& entry() const { return _entry; }
  // A replacement flow takes these over from the one it replaces.
  void adoptFrom(const NopayKeepFlow& old);

 private:
  using Self = std::shared_ptr<NopayKeepFlow>;
  struct Checkout;
  struct PendingSplit {
    NopayOrderPlan plan;
    bool homeDirect = false;
    AccountRequestScope scope;
    std::optional<NopayCarryoverSession> session;
    bool proven = false;
  };

  static toolkit::async::Task<void> keepTask(Self self, NopayPage page, bool preferTrial, NpRegisterReason reason);
  static toolkit::async::Task<void> keepRun(Self self, NopayPage page, NpRegisterReason reason);
  static toolkit::async::Task<void> otherAccountRun(Self self, NopayPage page, AccountRequestScope scope,
                                                    NpRegisterReason reason);
  static toolkit::async::Task<void> checkoutTask(Self self, NopayPage page, AccountRequestScope scope, std::string why,
                                                 NpRegisterReason reason);
  static toolkit::async::Task<std::optional<AccountRequestScope>> signInTask(Self self, NopayPage page,
                                                                             NpRegisterReason reason);
  static toolkit::async::Task<bool> openTestCartTask(Self self, NopayPage page, NopayTestCartRequest request);
  static toolkit::async::Task<void> bonusTask(Self self, NopayPage page);
  static toolkit::async::Task<void> switchToPaidTask(Self self, NopayPage page, std::optional<NopayOrderPlan> plan,
                                                     bool homeDirect, std::optional<AccountRequestScope> accountScope);
  static toolkit::async::Task<void> afterCheckoutTask(Self self, NopayPage page, std::optional<NopayOrderPlan> plan,
                                                      AccountRequestScope scope, int countBefore, bool homeDirect);
  static toolkit::async::Task<std::optional<std::vector<VpnCountry>>> catalogueTask(Self self);
  static toolkit::async::Task<void> splitTask(Self self, NopayOrderPlan plan, bool homeDirect,
                                              AccountRequestScope scope, bool proven,
                                              std::optional<NopayCarryoverSession> session);
  static toolkit::async::Task<std::optional<AccountRequestScope>> ensureSignedInTask(Self self,
                                                                                     std::shared_ptr<Checkout> run,
                                                                                     NopayOrderPlan plan,
                                                                                     bool homeDirect);
  static toolkit::async::Task<void> bridgedTask(Self self, std::function<toolkit::async::Future<void>()> open);

  bool _signedIn() const;
  AccountRequestScope _capture() const;
  // Throws the account-changed signal unless the scope is current, clearing a pending split
  // intent of that scope first.
  void _requireCurrent(const AccountRequestScope& scope);
  void _clearPendingSplitOf(const AccountRequestScope& scope);
  void _setBusy(bool busy);
  void _resendSplit();
  void _forgetTestCart();
  NopayUiEvents _events() const;
  void _report(std::string name, json::Json props) const;
  void _keepResult(std::string result, std::string reason, std::optional<std::string> detail = std::nullopt) const;
  void _error(std::string code, std::optional<std::string> detail) const;
  void _snackFailed(const NopayPage& page) const;
  void _snackBusy(const NopayPage& page) const;
  int _ownCount() const;

  Inputs _in;
  bool _busy = false;
  std::shared_ptr<toolkit::async::ValueNotifier<bool>> _busyListenable;
  bool _preferTrial = false;
  NopayCartEntry _entry = NopayCartEntry::keep();
  std::optional<AccountRequestScope> _keepScope;
  bool _checkoutOpened = false;
  bool _switchedToPaid = false;
  std::optional<NpRegisterReason> _pendingKeepReason;
  std::optional<toolkit::async::Future<void>> _runningKeep;
  int _runningKeepId = 0;
  std::optional<PendingSplit> _pendingSplit;
  // The opener's page of the running checkout (the purchase page's sign-in shows from it).
  NopayPage _checkoutPage;
};

}  // namespace korvel::app
