// The account's suspended services on the home screen: their load (only the latest load of
// the current account may store its result), the user's reload, the notice card under the
// ring, and the load status and section of the services sheet.

#include "app/services/locations/service_place.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/active_services/get_suspended_services.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/notifications/suspended/suspended_notice_dismissals.h"
#include "app/widgets/home/suspended/suspended_actions.h"
#include "app/widgets/home/suspended/suspended_views.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The suspended services keep the sheet's side margins, as its other contents do.
constexpr double kSheetSideInset = 16;

// Takes over the given view and wraps it in the side padding; the load status and the section both
// pass through here, so they line up in the sheet.
ui::WidgetPtr insetInSheet(ui::WidgetPtr view) {
  return ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = kSheetSideInset}),
                              .child = std::move(view)});
}

}  // namespace

// Takes a snapshot of the account and of the load counters, fetches, and stores the answer only if
// the snapshot still matches. It does nothing on an unmounted page or when signed out, so the
// flags then keep their former values.
toolkit::async::Task<void> HomePageState::_loadSuspendedServices() {
  if (!mounted() || !_signedIn()) co_return;
  // The coroutine touches members after its suspension; this reference keeps the page state
  // allocated until then, though it may be unmounted by that time.
  std::shared_ptr<ui::StateBase> keep = weak_from_this().lock();
  const std::weak_ptr<ui::StateBase> weak = keep;
  // These values have to be read before the request starts. Read after it, they would describe
  // whoever is signed in by then, and the comparison would pass for an answer that belongs to
  // another account.
  const int homeGeneration = _servicesList._homeLoadGeneration;
  const int revision = MyAPI::accountRevision().value();
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  // Starting a load outdates the ones still running. If load A took 1 and load B then takes 2, A's
  // test finds 2 instead of 1 and its answer is dropped, even when it arrives last.
  const int generation = ++_suspended._suspendedGeneration;
  CurrencyTest current = [this, weak, homeGeneration, revision, owner, scope, generation] {
    // The lambda holds a plain this and is also handed to the fetch, so the weak pointer must be
    // tested first: no member may be read once the page state is gone.
    if (weak.expired() || !mounted()) return false;
    return scope.isCurrentNativeSession() && _suspended._suspendedGeneration == generation && _signedIn() &&
           _servicesList._homeLoadGeneration == homeGeneration && MyAPI::accountRevision().value() == revision &&
           MyAPI::_accessTokenOwner(MyAPI::accessToken) == owner;
  };

  toolkit::async::Task<std::optional<std::vector<SuspendedService>>> fetching =
      getSuspendedServices({.accountScope = scope, .isCurrent = current});
  std::optional<std::vector<SuspendedService>> list = co_await fetching;
  // An outdated load leaves without touching a single field, the loading and failed flags
  // included, because these may already describe a newer load.
  if (!current()) co_return;

  update([&] {
    _suspended._suspendedLoading = false;
    // A missing list means the load failed, while an empty list is a success with nothing
    // suspended. A failure keeps the previous services and scope on show but still records the
    // revision and owner it ran for.
    _suspended._suspendedFailed = !list.has_value();
    _suspended._suspendedLoadRevision = revision;
    _suspended._suspendedLoadOwner = owner;
    if (list) {
      // The section gets a fresh key with the first stored list and when the session of the last
      // one has ended; reloads within one session keep the key. The test needs the old scope, so
      // it must run before the scope is replaced below.
      if (!_suspended._suspendedScope || !_suspended._suspendedScope->isCurrentNativeSession()) {
        _suspended._suspendedSectionKey = ui::GlobalKey::make("suspended services section");
      }
      _suspended._suspendedScope = scope;
      _suspended._suspendedServices = *list;
    }
  });
  // Started after the list is stored and not awaited, so the load ends without waiting for the
  // place catalog, and an empty list does not start it.
  if (list && !list->empty()) ServicePlaceCatalog::instance().warm().ignore();
}

// Runs the load with the retrying flag raised. The flag is also the guard: a second call during a
// reload returns at once, without waiting for the first. The renew and section callbacks come
// through here too, so they show the same busy state.
toolkit::async::Task<void> HomePageState::_retrySuspendedServices() {
  if (_suspended._suspendedRetrying || !mounted() || !_signedIn()) co_return;
  std::shared_ptr<ui::StateBase> keep = weak_from_this().lock();
  update([this] { _suspended._suspendedRetrying = true; });
  std::exception_ptr error;
  try {
    toolkit::async::Task<void> loading = _loadSuspendedServices();
    co_await loading;
  } catch (...) {
    // The error is held back until the flag is lowered. If it left from here, the flag would stay
    // raised and later calls would stop at the guard above.
    error = std::current_exception();
  }
  // The page can be unmounted during the load; the kept reference protects the object's memory but
  // does not make update valid.
  if (mounted()) update([this] { _suspended._suspendedRetrying = false; });
  if (error) std::rethrow_exception(error);
}

toolkit::async::Task<void> HomePageState::_showSuspendedSection() {
  if (!mounted()) co_return;
  std::shared_ptr<ui::StateBase> keep = weak_from_this().lock();
  // A collapsed sheet opens first, so the section at the end of its list can be reached.
  if (!_sheet._sheetOpen) {
    toolkit::async::Task<void> opening = _animateSheet(true);
    co_await opening;
  }
}

// Builds the card from the notices not dismissed, or returns null when there are none. Its
// callbacks may run after the page is gone, so they hold it weakly and look it up again when
// pressed.
ui::WidgetPtr HomePageState::_suspendedNoticeCard(ui::BuildContext&) {
  std::vector<SuspendedService> notice = _suspended._suspendedNotice();
  if (notice.empty()) return nullptr;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto page = [weak] { return _mountedPage(weak); };
  // Copied while building, so a later press is checked against the session the shown list was
  // loaded for, not the one current at the time of the press.
  const std::optional<AccountRequestScope> scope = _suspended._suspendedScope;
  return SuspendedNoticeCard::create({.key = ui::ValueKey<std::string>::make("suspended-notice-card"),
                                      .services = notice,
                                      .onRenew =
                                          [page, weak, scope](const SuspendedService& service) {
                                            auto self = page();
                                            if (!self) return;
                                            const std::string id = service.id();
                                            // Checks the page's present list instead of the copy
                                            // in the card: a service that a reload has removed in
                                            // the meantime gives false. Without a scope the
                                            // session test is skipped and the list alone decides.
                                            std::function<bool()> stillListed = [weak, scope, id] {
                                              auto s = _mountedPage(weak);
                                              if (!s || (scope && !scope->isCurrentNativeSession()))
                                                return false;
                                              for (const SuspendedService& listed : s->_suspended._suspendedServices) {
                                                if (listed.id() == id) return true;
                                              }
                                              return false;
                                            };
                                            renewSuspended({.view = weak,
                                                            .serviceId = id,
                                                            .onChanged = [page]() -> toolkit::async::Future<void> {
                                                              if (auto s = page())
                                                                return s->_retrySuspendedServices().future();
                                                              // With the page gone there is nothing to reload; a
                                                              // ready future lets whoever waits for the change
                                                              // carry on.
                                                              return toolkit::async::makeReadyFuture();
                                                            },
                                                            .accountScope = scope,
                                                            .isCurrent = stillListed})
                                                .ignore();
                                          },
                                      .onDismiss =
                                          [page, notice] {
                                            auto self = page();
                                            if (!self) return;
                                            // Dismisses the services this card was built with, so
                                            // one that a reload added afterwards is not dismissed
                                            // along with them.
                                            SuspendedNoticeDismissals::instance()
                                                .dismiss(notice, toolkit::async::Executor::current()->clock().wallNow())
                                                .ignore();
                                            // The empty update changes no field; it asks for a
                                            // rebuild, in which the notice is read from the
                                            // dismissals again.
                                            self->update({});
                                          },
                                      .onShowAll =
                                          [page] {
                                            if (auto self = page()) self->_showSuspendedSection().ignore();
                                          }});
}

// Unlike the section below, this is built for an empty list as well, since it also has to report a
// failed or repeated load. Revision and owner are those stored with the last finished load, not
// the present ones.
ui::WidgetPtr HomePageState::_suspendedServicesNotice(ui::BuildContext&) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetPtr status = SuspendedServices::create({.services = _suspended._suspendedServices,
                                                   .busy = _suspended._suspendedRetrying,
                                                   .failed = _suspended._suspendedFailed,
                                                   .hasActiveServices = !_servicesList._services.empty(),
                                                   .onRetry =
                                                       [weak] {
                                                         if (auto self = _mountedPage(weak)) {
                                                           self->_retrySuspendedServices().ignore();
                                                         }
                                                       },
                                                   .accountRevision = _suspended._suspendedLoadRevision,
                                                   .accountOwner = _suspended._suspendedLoadOwner});
  return insetInSheet(std::move(status));
}

ui::WidgetPtr HomePageState::_suspendedServicesSection(ui::BuildContext&, bool inServicesSheet) {
  if (_suspended._suspendedServices.empty()) return nullptr;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const std::optional<AccountRequestScope> scope = _suspended._suspendedScope;
  // The sheet's section uses the stored global key and the one outside it a plain value key, so
  // the two placements never share a key when both are built.
  const ui::KeyRef key = inServicesSheet ? ui::KeyRef(_suspended._suspendedSectionKey)
                                         : ui::KeyRef(ui::ValueKey<std::string>::make("suspended-section-home"));
  ui::WidgetPtr section = SuspendedServicesSection::create({.key = key,
                                                           .services = _suspended._suspendedServices,
                                                           .busy = _suspended._suspendedRetrying,
                                                           .onChanged = [weak]() -> toolkit::async::Future<void> {
                                                             if (auto self = _mountedPage(weak))
                                                               return self->_retrySuspendedServices().future();
                                                             return toolkit::async::makeReadyFuture();
                                                           },
                                                           .accountScope = scope,
                                                           .isCurrent =
                                                               [weak, scope] {
                                                                 // No service id is compared here, as the section
                                                                 // covers the whole list: a mounted page and an
                                                                 // unchanged session are enough. The locked pointer
                                                                 // keeps the page alive during the test.
                                                                 auto self = weak.lock();
                                                                 return self && self->mounted() &&
                                                                        (!scope || scope->isCurrentNativeSession());
                                                               }});
  return insetInSheet(std::move(section));
}

}  // namespace korvel::app
