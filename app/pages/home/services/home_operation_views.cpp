// The services' running operations as the home screen shows them: the card under the ring
// for the selected service, the notice under a row, the cards' keys and dismissals, and the
// stamps that say for which account a listed service object was read.

#include <set>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/local_stores/home_card_dismissals.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/widgets/home/operations/operation_texts.h"
#include "app/widgets/home/operations/operation_widgets.h"
#include "app/widgets/home/operations/vpn_provisioning_notice.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// A service without activity has no key and therefore no card. Setup has a single key per service,
// while other work is also keyed by its kind, so dismissing the card of one kind does not hide a
// later card of another kind on the same service.
std::optional<std::string> HomePageState::_operationCardKey(const ActiveService& service) {
  const std::optional<VpnActivity> activity = vpnActivityOf(service);
  if (!activity) return std::nullopt;
  if (activity->isProvisioning) return "setup:" + service.id();
  // The operation's own kind takes precedence; the activity's kind serves when no operation is
  // attached.
  const ServiceOperationKind kind = activity->operation ? activity->operation->kind() : activity->kind;
  return "op:" + service.id() + ":" + std::string(wireName(kind));
}

void HomePageState::_reconcileHomeCards() {
  // The list is also empty after a sign-out, which says nothing about which cards are over, so no
  // empty set of live keys is passed on.
  if (_servicesList._services.empty()) return;
  std::set<std::string> live;
  for (const ActiveServicePtr& service : _servicesList._services) {
    if (std::optional<std::string> key = _operationCardKey(*service)) live.insert(*key);
  }
  HomeCardDismissals::instance().reconcile(live).ignore();
}

// Repaints only if a listed service received a new or different stamp. The push selection calls
// _stampOperationSnapshot directly, since it already runs inside an update.
void HomePageState::_recordOperationSnapshot(const ActiveServiceList& answer, const ActiveServiceList& shown,
                                             int accountRevision, const std::string& owner,
                                             const AccountRequestScope& scope) {
  if (_stampOperationSnapshot(answer, shown, accountRevision, owner, scope)) update({});
}

// Ties the service objects to the account they were read for. The result is true only when the
// stamp of a listed object changed; new scopes, or stamps on the fetched objects, do not count.
bool HomePageState::_stampOperationSnapshot(const ActiveServiceList& answer, const ActiveServiceList& shown,
                                            int accountRevision, const std::string& owner,
                                            const AccountRequestScope& scope) {
  // Both the account revision and the token's owner must still be the caller's, so an answer that
  // arrives after an account change stamps nothing.
  if (!mounted() || MyAPI::accountRevision().value() != accountRevision ||
      MyAPI::_accessTokenOwner(MyAPI::accessToken) != owner) {
    return false;
  }
  // The listed objects that are a fetched service (same id, same record).
  auto fetchedCopy = [&answer](const ActiveServicePtr& listed) {
    for (const ActiveServicePtr& fetched : answer) {
      // The id alone would not do: a listed object can hold an older record of the same service,
      // and a stamp would credit it with this read.
      if (fetched->id() == listed->id() && fetched->toJson() == listed->toJson()) return true;
    }
    return false;
  };
  if (owner.empty()) {
    // A token without an owner claim: scopes only, and only while the scope holds.
    if (!scope.isCurrent()) return false;
    for (const ActiveServicePtr& listed : shown) {
      if (fetchedCopy(listed)) _servicesList._serviceScopes.set(listed, scope);
    }
    for (const ActiveServicePtr& fetched : answer) _servicesList._serviceScopes.set(fetched, scope);
    // No stamp was written, so there is nothing to repaint.
    return false;
  }
  const OperationStamp stamp{.owner = owner, .revision = accountRevision};
  bool changed = false;
  for (const ActiveServicePtr& listed : shown) {
    if (!fetchedCopy(listed)) continue;
    const OperationStamp* had = _servicesList._operationSnapshots.find(listed);
    // Repeated reads under the same account find an equal stamp and report no change; a listed
    // object stamped at revision 2 and read again at revision 3 is restamped and reported.
    if (had == nullptr || !(*had == stamp)) {
      _servicesList._operationSnapshots.set(listed, stamp);
      changed = true;
    }
    _servicesList._serviceScopes.set(listed, scope);
  }
  // This pass has to follow the one over the listed services. Where both lists share an object,
  // stamping it here first would make the comparison above find an equal stamp and miss the
  // change.
  for (const ActiveServicePtr& fetched : answer) {
    _servicesList._operationSnapshots.set(fetched, stamp);
    _servicesList._serviceScopes.set(fetched, scope);
  }
  return changed;
}

// Gives no card when signed out, without a selected service or activity, or once the card's key
// was dismissed. A service that has no stamp still gets its card, with revision and owner left
// empty.
ui::WidgetPtr HomePageState::_operationHomeCard(ui::BuildContext&) {
  if (!_signedIn() || !_selectedService) return nullptr;
  const std::optional<std::string> key = _operationCardKey(*_selectedService);
  if (!key || HomeCardDismissals::instance().isDismissed(*key)) return nullptr;
  const OperationStamp* stamp = _servicesList._operationSnapshots.find(_selectedService);
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The callback keeps the key this card was built with, so a later change of selection cannot
  // redirect the dismissal. The weak reference lets the page go away while the card still holds
  // the callback.
  const std::string dismissed = *key;
  return OperationCard::create({.key = ui::ValueKey<std::string>::make("operation-card-" + _selectedService->id()),
                                .service = _selectedService,
                                .revision = stamp ? std::optional<int>(stamp->revision) : std::nullopt,
                                .owner = stamp ? std::optional<std::string>(stamp->owner) : std::nullopt,
                                .onDismiss =
                                    [weak, dismissed] {
                                      if (auto page = _mountedPage(weak)) page->_dismissHomeCard(dismissed);
                                    },
                                .compact = _ringFit._compactLayout});
}

ui::WidgetPtr HomePageState::_operationRowNotice(ui::BuildContext& context, const ActiveServicePtr& service) {
  if (!service) return nullptr;
  // The setup notice comes first and needs both conditions: with one protocol configured, the
  // service falls through to the operation notice. Dismissals are not consulted here, so a row
  // keeps its notice after the card under the ring was closed.
  if (!VPNProtocolFactory::hasAnyConfiguredProtocol(*service) && service->provisioning()) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return VpnProvisioningNotice::create(
        {.key = ui::ValueKey<std::string>::make("vpn-provisioning-notice-" + service->id()),
         .serviceId = service->id(),
         .title = ui::Localizations::of(context).tr("server_is_being_configured_please_wait"),
         .provisioning = service->provisioning(),
         .onLate = [weak] {
           // A setup that runs late causes the list to be read again in the background, provided
           // the page is still mounted.
           if (auto page = _mountedPage(weak)) page->_revalidateActiveServersInBackground(false).future().ignore();
         }});
  }
  if (!vpnActivityOf(*service)) return nullptr;
  const OperationStamp* stamp = _servicesList._operationSnapshots.find(service);
  return OperationRowNotice::create({.key = ui::ValueKey<std::string>::make("operation-row-" + service->id()),
                                     .service = service,
                                     .revision = stamp ? std::optional<int>(stamp->revision) : std::nullopt,
                                     .owner = stamp ? std::optional<std::string>(stamp->owner) : std::nullopt});
}

}  // namespace korvel::app
