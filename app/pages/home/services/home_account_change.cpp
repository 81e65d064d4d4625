// What a change of account (sign-in, sign-out, a switch, new tokens) does to the services
// side of the home page: a stale notice goes, the free tier's and trial's page state starts
// over, and the list is emptied (signed out) or reloaded for the new account.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/local_stores/purchased_service_intent.h"

namespace korvel::app {

void HomePageState::_onAccountChanged() {
  if (!mounted()) return;
  if (_homeError && _homeErrorOrigin && !_homeErrorOrigin->isCurrent()) {
    update([this] { _setHomeError(std::nullopt); });
  }

  _sourceFilter = "all";
  _hasSavedFreeService = false;
  _savedFreeService = nullptr;
  _freeReady = false;
  _freeCapabilities.reset();
  ++_listRevision;
  ++_homeLoadGeneration;
  ++_addServerSeq;
  _trialOffer.reset();
  _trialDismissed = false;

  if (!MyAPI::hasAccessToken()) {
    update([this] {
      _services.clear();
      _selectedService = nullptr;
      _customerChoseService = false;
      _servicesFetchedOnce = false;
      _servicesLoading = true;
      ++_listRevision;
    });
    if (_purchaseHoldTimer) _purchaseHoldTimer->cancel();
    PurchasedServiceIntent::instance().forget().ignore();
    return;
  }

  if (_services.empty()) _seedFromPrimedCache();
  if (!_services.empty()) {
    update([] {});
    _revalidateActiveServersInBackground(true).future().ignore();
  } else {
    update([this] { _servicesLoading = true; });
    _loadActiveServers().future().ignore();
  }
}

}  // namespace korvel::app
