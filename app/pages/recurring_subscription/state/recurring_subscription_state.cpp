/*
 * Holds the page's shared state and derives from it what the view and the actions need. Guards
 * reach the page through mountedPage and _consumerCurrent, while rebuild and _say apply changes
 * together with a redraw. The remaining getters compute their answers afresh from _subscriptions,
 * _sharedSlots and _activeServices, so they are only as recent as the last load or poll that wrote
 * those fields.
 */
#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"

#include <algorithm>
#include <set>

#include "app/services/api/my_api.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::shared_ptr<ui::StateBase> RecurringSubscriptionPage::createState() const {
  return std::make_shared<RecurringSubscriptionPageState>();
}

// Starts with the empty slots value, so the slot getters can run before the first load has
// finished.
RecurringSubscriptionPageState::RecurringSubscriptionPageState() : _sharedSlots(noSubscriptionSlots()) {}

RecurringSubscriptionPageState::~RecurringSubscriptionPageState() = default;

// Works only while a shared_ptr owns the state, as createState arranges, so it cannot be used in
// the constructor.
std::shared_ptr<RecurringSubscriptionPageState> RecurringSubscriptionPageState::self() {
  return std::static_pointer_cast<RecurringSubscriptionPageState>(shared_from_this());
}

// The cast is unchecked: the weak pointer must come from a state of this very class.
std::shared_ptr<RecurringSubscriptionPageState> RecurringSubscriptionPageState::mountedPage(
    const std::weak_ptr<ui::StateBase>& weak) {
  std::shared_ptr<ui::StateBase> state = weak.lock();
  if (!state || !state->mounted()) return nullptr;
  return std::static_pointer_cast<RecurringSubscriptionPageState>(state);
}

bool RecurringSubscriptionPageState::_consumerCurrent() const {
  // The mounted test comes first, so the opener's test is read from the props only while the page
  // is in the tree.
  if (!mounted() || !_consumerAccount || !_consumerAccount->isCurrentNativeSession()) return false;
  const CurrencyTest& opener = props().isCurrent;
  return !opener || opener();
}

CurrencyTest RecurringSubscriptionPageState::consumerTest() {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak] {
    std::shared_ptr<RecurringSubscriptionPageState> page = mountedPage(weak);
    return page != nullptr && page->_consumerCurrent();
  };
}

void RecurringSubscriptionPageState::rebuild(const std::function<void()>& change) {
  if (mounted()) {
    setState(change);
  } else if (change) {
    change();
  }
}

std::string RecurringSubscriptionPageState::text(const std::string& key, const toolkit::l10n::Args& args) const {
  // The lookup through the context needs a mounted page; afterwards the text comes from MyAPI::tr.
  if (!mounted()) return toolkit::l10n::formatMessage(MyAPI::tr(key), args);
  return ui::Localizations::of(context()).tr(key, args);
}

void RecurringSubscriptionPageState::_say(std::string message, bool error, std::optional<int> noticeRevision) {
  if (!mounted()) return;
  setState([&] {
    _message = std::move(message);
    _messageIsError = error;
    if (noticeRevision) {
      // The serial makes repeated failures distinct: two messages at revision 7 give (7, 1) and
      // then (7, 2).
      _noticeSerial += 1;
      _messageNotice = std::make_pair(*noticeRevision, _noticeSerial);
    } else {
      _messageNotice.reset();
    }
  });
}

std::vector<RecurringSubscription> RecurringSubscriptionPageState::_ofThisVpn(
    const std::vector<RecurringSubscription>& list) const {
  const std::optional<std::string>& vpnId = props().vpnId;
  if (!vpnId) return list;
  std::vector<RecurringSubscription> kept;
  for (const RecurringSubscription& s : list) {
    // Ids are compared as decimal text, so "42" matches 42 but "042" matches nothing.
    const bool covers = std::to_string(s.serviceId) == *vpnId ||
                        std::any_of(s.serviceIds.begin(), s.serviceIds.end(),
                                    [&](std::int64_t id) { return std::to_string(id) == *vpnId; });
    if (covers) kept.push_back(s);
  }
  return kept;
}

std::vector<RecurringSubscription> RecurringSubscriptionPageState::_payingSubscriptions() const {
  std::vector<RecurringSubscription> paying;
  for (const RecurringSubscription& s : _subscriptions) {
    if (s.status == "active" || s.status == "past_due") paying.push_back(s);
  }
  return paying;
}

bool RecurringSubscriptionPageState::_resumeAllowed(const RecurringSubscription& s) const {
  // Only "paypal" subscriptions depend on web checkout; any other provider may resume without it.
  return _webCheckoutAllowed || s.provider != "paypal";
}

bool RecurringSubscriptionPageState::_isShared(const RecurringSubscription& s) const {
  // A tier stated on the subscription decides at once; the slot sources are consulted only when it
  // is empty.
  if (!s.vpnTier.empty()) return s.vpnTier == "shared";
  if (!s.isStoreManaged()) {
    return std::any_of(_sharedSlots.sources.begin(), _sharedSlots.sources.end(), [&](const SubscriptionSlotSource& src) {
      return src.vpnTier == "shared" && src.recurringId == s.id;
    });
  }
  // Store sources are matched by managedBy rather than by subscription id, so the code below has
  // to work out which subscription a shared source belongs to.
  std::vector<SubscriptionSlotSource> storeSources;
  for (const SubscriptionSlotSource& src : _sharedSlots.sources) {
    if (src.managedBy == s.managedBy && src.vpnTier == "shared") storeSources.push_back(src);
  }
  if (storeSources.empty()) return false;
  std::vector<const RecurringSubscription*> untiered;
  for (const RecurringSubscription& other : _subscriptions) {
    if (other.managedBy == s.managedBy && other.vpnTier.empty()) untiered.push_back(&other);
  }
  // With a single untiered subscription under this manager, the shared source can only be matched
  // to that one.
  if (untiered.size() == 1) return true;
  // Otherwise the quantity must single out one subscription. With untiered quantities 1 and 3 and
  // a shared source of 3, the second is shared and the first is not; if both were 3, neither would
  // count as shared.
  const auto sameQuantity = std::count_if(untiered.begin(), untiered.end(),
                                          [&](const RecurringSubscription* other) { return other->quantity == s.quantity; });
  if (sameQuantity == 1) {
    return std::any_of(storeSources.begin(), storeSources.end(),
                       [&](const SubscriptionSlotSource& src) { return src.quantity == s.quantity; });
  }
  return false;
}

std::int64_t RecurringSubscriptionPageState::_totalAvailableSlots() const {
  std::int64_t personal = 0;
  std::int64_t shared = 0;
  for (const RecurringSubscription& s : _payingSubscriptions()) {
    (_isShared(s) ? shared : personal) += s.freeSlots;
  }
  // The two shared figures are alternatives, not a sum: 2 personal, 3 on shared subscriptions and
  // 5 available give 2 + 5 = 7.
  return personal + std::max(_sharedSlots.available, shared);
}

std::vector<std::shared_ptr<const ActiveService>> RecurringSubscriptionPageState::_oneTimePlans() const {
  std::set<std::string> covered;
  // Subscriptions of any status cover their services. One with serviceId 42, serviceIds 42 and 43
  // and renewalServiceId 0 covers "42" and "43"; the zero is skipped.
  for (const RecurringSubscription& s : _subscriptions) {
    if (s.serviceId > 0) covered.insert(std::to_string(s.serviceId));
    for (std::int64_t id : s.serviceIds) covered.insert(std::to_string(id));
    if (s.renewalServiceId > 0) covered.insert(std::to_string(s.renewalServiceId));
  }
  const std::optional<std::string>& vpnId = props().vpnId;
  std::vector<std::shared_ptr<const ActiveService>> plans;
  for (const std::shared_ptr<const ActiveService>& service : _activeServices) {
    if (service == nullptr) continue;
    if (service->access() != "owner" || service->isCorporate() || service->autoRenew()) continue;
    if (service->billingMode() != "manual" || !service->trialUntil().empty()) continue;
    if (service->id().empty() || covered.contains(service->id())) continue;
    if (vpnId && service->id() != *vpnId) continue;
    plans.push_back(service);
  }
  return plans;
}

std::vector<std::shared_ptr<const ActiveService>> RecurringSubscriptionPageState::_listedOneTime() const {
  // For the whole account nothing is listed here, so _reload then judges by the subscriptions
  // alone whether to show the loading indicator.
  if (!props().vpnId) return {};
  return _oneTimePlans();
}

}  // namespace korvel::app
