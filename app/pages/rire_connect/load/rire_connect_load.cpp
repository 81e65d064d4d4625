// Loading the page: the services it may link, the one to show, its link; selecting another
// service. Only the newest load (its generation) publishes, and only for the account
// revision it started under.

#include <optional>
#include <utility>

#include "app/pages/rire_connect/state/rire_connect_page_state.h"
#include "app/pages/rire_connect/load/rire_account_loader.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/client_link/rire_link_calls.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;
using async::Task;

namespace {

int currentRevision() { return MyAPI::accountRevision().value(); }

}  // namespace

void RireConnectPageState::_loadInitial() { _startInitialLoad(true); }

// Raising the generation first retires whatever load is still waiting: with _generation at 3 the
// new load takes 4, and a task holding 3 stops at its comparison after its wait. The revision is
// read here, before the first wait, so both numbers describe the moment the load began.
void RireConnectPageState::_startInitialLoad(bool redraw) {
  const int generation = ++_generation;
  const int revision = currentRevision();
  auto entering = [this] {
    _loading = true;
    _status.reset();
  };
  if (redraw) {
    setState(entering);
  } else {
    entering();
  }
  // Runs beside the page's own load and is not awaited; the load neither needs its result nor
  // stops when it fails.
  RireConnectPolicy::instance().refreshGatewayAccess(rireAccountLoader(revision)).ignore();
  _loadInitialTask(weak_from_this(), generation, revision).ignore();
}

// Static and given a weak pointer, so a waiting task does not keep a closed page alive. The
// parameters are taken by value because the coroutine frame outlives the call that started it.
Task<> RireConnectPageState::_loadInitialTask(std::weak_ptr<ui::StateBase> weak, int generation, int revision) {
  ActiveServiceList services;
  // A thrown fetch counts as an empty list, so the load still reaches the end and clears _loading
  // instead of leaving the spinner.
  try {
    Task<ActiveServiceList> fetching = _fetchServices(revision);
    services = co_await fetching;
  } catch (...) {
    services.clear();
  }
  Self page = mountedPage(weak);
  if (!page || page->_generation != generation || currentRevision() != revision) co_return;

  ActiveServiceList candidates;
  for (const ActiveServicePtr& s : services) {
    if (s && !s->isExternal() && !s->isRuAutoPairEntry()) candidates.push_back(s);
  }
  if (candidates.empty()) {
    for (const ActiveServicePtr& s : services) {
      if (s) candidates.push_back(s);
    }
  }
  std::optional<std::string> chosen;
  const std::optional<std::string>& wanted = page->props().serviceId;
  // A requested id that is not among the candidates leaves `chosen` empty. With "ext-1" requested
  // and candidates free:1 and svc-2, the next loop passes over the free one and takes svc-2.
  for (const ActiveServicePtr& s : candidates) {
    if (wanted && s->id() == *wanted) chosen = s->id();
  }
  if (!chosen) {
    for (const ActiveServicePtr& s : candidates) {
      if (!s->isFree() && !s->isGuestTest()) {
        chosen = s->id();
        break;
      }
    }
  }
  // Reached when every candidate is free or a guest test. After this, `chosen` is empty only if
  // there are no candidates.
  if (!chosen && !candidates.empty()) chosen = candidates.front()->id();
  // Drawn at once: the selector stands above the spinner while the link loads.
  page->setState([&] {
    // The list is moved only now because the choice above reads it; `chosen` holds its own copy of
    // the id.
    page->_candidateServices = std::move(candidates);
    page->_selectedServiceId = chosen;
  });
  if (chosen && !chosen->empty()) {
    // The strong reference is dropped before the next wait, so the page can be destroyed while its
    // link loads; _loadServiceLink locks the weak pointer again.
    page.reset();
    Task<> loading = _loadServiceLink(weak, *chosen, generation, revision);
    co_await loading;
    co_return;
  }
  page->setState([&] {
    page->_loading = false;
    page->_link.reset();
    page->_free = true;
  });
}

Task<ActiveServiceList> RireConnectPageState::_fetchServices(int revision) {
  // Taken before the wait, so the fallback is the list known when the load began. It serves only
  // when the request fails or brings no data; a successful empty list is returned as empty.
  std::shared_ptr<const ActiveServiceList> cached = ActiveServicesCacheService::instance().lastKnownForCurrentAccount();
  CurrencyTest sameAccount = [revision] { return currentRevision() == revision; };
  Task<DataOrFailure<ActiveServiceList>> asking = getActiveServices({.isCurrent = sameAccount});
  DataOrFailure<ActiveServiceList> fresh = co_await asking;
  if (currentRevision() != revision) co_return ActiveServiceList{};
  if (fresh.isSuccess() && fresh.data()) co_return *fresh.data();
  co_return cached ? *cached : ActiveServiceList{};
}

Task<> RireConnectPageState::_loadServiceLink(std::weak_ptr<ui::StateBase> weak, std::string serviceId, int generation,
                                              int revision) {
  // Looked up before the request, for the failure branch to tell a free or guest service. Callers
  // must set _selectedServiceId first, as both do in the setState before the call.
  ActiveServicePtr service;
  if (Self page = mountedPage(weak)) service = page->_selectedService();
  Task<DataOrFailure<RireSubLink>> asking = getServiceRireLink(serviceId);
  DataOrFailure<RireSubLink> link = co_await asking;
  Self page = mountedPage(weak);
  if (!page || page->_generation != generation || currentRevision() != revision) co_return;
  if (!link.isSuccess() || !link.data()) {
    // A paid-only refusal, or any failure for a free or guest service, becomes the paywall and
    // sets no banner. Other failures show the backend's message, or the general error text when
    // there is none.
    const bool free = link.code() == std::optional<std::string>(kSubLinkPaidOnly) ||
                      (service && (service->isFree() || service->isGuestTest()));
    page->setState([&] {
      page->_loading = false;
      page->_link.reset();
      page->_free = free;
      if (!free) {
        page->_status = link.message().value_or(page->text("unexpected_error"));
        page->_statusIsError = true;
      }
    });
    co_return;
  }
  page->setState([&] {
    page->_loading = false;
    page->_link = *link.data();
    page->_free = false;
    page->_statusIsError = false;
  });
}

void RireConnectPageState::_selectService(const std::string& serviceId) {
  // Choosing the selected service again is ignored once its link has settled, but during a load it
  // starts a new one whose higher generation drops the earlier result.
  if (_selectedServiceId == serviceId && !_loading) return;
  const int generation = ++_generation;
  setState([&] {
    _selectedServiceId = serviceId;
    _loading = true;
    _status.reset();
    _statusIsError = false;
  });
  _loadServiceLink(weak_from_this(), serviceId, generation, currentRevision()).ignore();
}

ActiveServicePtr RireConnectPageState::_selectedService() const {
  if (!_selectedServiceId) return nullptr;
  for (const ActiveServicePtr& s : _candidateServices) {
    if (s && s->id() == *_selectedServiceId) return s;
  }
  return nullptr;
}

}  // namespace korvel::app
