#pragma once

// RecurringSubscriptionPageState: what the recurring subscriptions page knows and shows: the
// listed subscriptions, the account's services (for the one-time plans), the shared slots,
// whether web checkout is allowed, the running action, the polls that wait for a payment and
// the page message; and the getters the view and the actions decide with.
//
// Every operation that waits holds the page through `self()` and, after each wait, goes on
// only while its guard holds: `_consumerCurrent()` (mounted, the page's account scope still
// the current native session, the opener's test not false) and its own identity (the newest
// load, the action's generation, the poll's token). The loading and polling live in load/,
// the actions in actions/, the view in view/.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/models/active_service.h"
#include "app/pages/recurring_subscription/recurring_subscription_page.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/recurring/recurring_subscription.h"
#include "app/services/checkout/subscription_slots.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// A request identity: an answer applies only while the field still holds the identity it was
// made under.
using RecurringToken = std::shared_ptr<const int>;

// One wait of a poll between two reads: the timer on the event loop and the completer the
// poll awaits. Closing the page cancels the timer and completes the wait, so no timer is
// left behind and the poll ends at its next check.
struct RecurringPollWait {
  toolkit::async::Timer timer;
  toolkit::async::Completer<void> done;
};

class RecurringSubscriptionPageState final : public toolkit::ui::State<RecurringSubscriptionPage> {
 public:
  RecurringSubscriptionPageState();
  ~RecurringSubscriptionPageState() override;

  // ---- what the page shows
  // The subscriptions shown, after _ofThisVpn.
  std::vector<RecurringSubscription> _subscriptions;
  // The account's services from the last successful services read.
  ActiveServiceList _activeServices;
  // True until the services read of the first load has ended.
  bool _servicesLoading = true;
  // The page shows only a loading indicator.
  bool _loading = true;
  // Why the last load could not read the subscriptions (its failure's text); none after a
  // load that read them.
  std::optional<std::string> _loadFailure;
  bool _webCheckoutAllowed = false;
  // The account's slots of tier "shared" from the last load.
  SubscriptionSlots _sharedSlots;

  // ---- currency
  // The scope every request of the page is made under (set when the page opens).
  std::optional<AccountRequestScope> _consumerAccount;
  // The newest load.
  RecurringToken _loadToken;
  // Raised for each action and each reload that replaces actions.
  int _actionGeneration = 0;
  // The poll that owns each polled subscription id.
  std::map<std::int64_t, RecurringToken> _pollTokens;
  // Pending, authorised subscriptions with a running watch poll.
  std::set<std::int64_t> _watchedIds;
  // The waits of running polls (each is removed when it ends).
  std::map<std::int64_t, std::shared_ptr<RecurringPollWait>> _pollWaits;

  // ---- actions and message
  // The subscription whose action is running; every other action is refused meanwhile.
  std::optional<std::int64_t> _busyId;
  std::optional<std::string> _message;
  bool _messageIsError = false;
  // (account revision, serial) of a failure message, for its notice impression.
  std::optional<std::pair<int, int>> _messageNotice;
  int _noticeSerial = 0;
  // Quantities chosen in the quantity selector and not applied yet.
  std::map<std::int64_t, int> _quantityChoices;
  // Redraws the page when the server switches the outside-client offer on or off.
  toolkit::async::ListenerHandle _rireListener;

  // ---- basics
  const RecurringSubscriptionPageProps& props() const { return widget().props; }
  std::shared_ptr<RecurringSubscriptionPageState> self();
  static std::shared_ptr<RecurringSubscriptionPageState> mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak);
  // Mounted, the scope is the current native session and the opener's test is not false.
  bool _consumerCurrent() const;
  // The same test, holding the page weakly.
  CurrencyTest consumerTest();
  // Runs `change` and redraws while mounted; after unmounting the change runs alone.
  void rebuild(const std::function<void()>& change = {});
  // The translated text of `key` in the page's language.
  std::string text(const std::string& key, const toolkit::l10n::Args& args = {}) const;

  // The page message: replaces it (in one redraw) while mounted; with noticeRevision a new
  // notice pair (that revision, the next serial), else none.
  void _say(std::string message, bool error = false, std::optional<int> noticeRevision = std::nullopt);

  // ---- getters
  // The subscriptions that cover props().vpnId (main service or one of its services); the
  // list unchanged without a vpnId.
  std::vector<RecurringSubscription> _ofThisVpn(const std::vector<RecurringSubscription>& list) const;
  // "active" or "past_due", in order.
  std::vector<RecurringSubscription> _payingSubscriptions() const;
  bool _resumeAllowed(const RecurringSubscription& s) const;
  bool _isShared(const RecurringSubscription& s) const;
  // Free slots of the paying personal subscriptions plus the larger of the shared slots
  // available and the free slots of the paying shared subscriptions.
  std::int64_t _totalAvailableSlots() const;
  // The owned, manually billed services without auto-renewal or trial that no listed
  // subscription refers to (only vpnId when given).
  std::vector<std::shared_ptr<const ActiveService>> _oneTimePlans() const;
  // _oneTimePlans when the page is opened for a service; empty otherwise.
  std::vector<std::shared_ptr<const ActiveService>> _listedOneTime() const;

  // ---- the toolkit's hooks
  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;
};

inline RecurringToken newRecurringToken() { return std::make_shared<const int>(0); }

}  // namespace korvel::app
