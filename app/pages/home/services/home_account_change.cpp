// What a change of account (sign-in, sign-out, a switch, new tokens) does to the services
// side of the home page: a stale notice goes, the free tier's and trial's page state starts
// over, and the list is emptied (signed out) or reloaded for the new account.

#include "app/pages/announcements/popup/home_popup_offer.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/links/referral_links.h"
#include "app/services/local_stores/purchased_service_intent.h"

namespace korvel::app {

void HomePageState::_onAccountChanged() {
  if (!mounted()) return;
  // The test drive reads the sign-in state and the own services again.
  _nopay.refresh().ignore();
  if (_homeError && _homeErrorOrigin && !_homeErrorOrigin->isCurrent()) {
    update([this] { _setHomeError(std::nullopt); });
  }

  _servicesList._sourceFilter = "all";
  _free._hasSavedFreeService = false;
  _free._savedFreeService = nullptr;
  _free._freeReady = false;
  _free._freeCapabilities.reset();
  ++_servicesList._listRevision;
  ++_servicesList._homeLoadGeneration;
  ++_servicesList._addServerSeq;
  _free._trialOffer.reset();
  _free._trialDismissed = false;

  if (!MyAPI::hasAccessToken()) {
    update([this] {
      _servicesList._services.clear();
      _selectedService = nullptr;
      _selection._customerChoseService = false;
      _servicesList._servicesFetchedOnce = false;
      _servicesList._servicesLoading = true;
      ++_servicesList._listRevision;
    });
    if (_selection._purchaseHoldTimer) _selection._purchaseHoldTimer->cancel();
    PurchasedServiceIntent::instance().forget().ignore();
    // The next account may attach a referral code of its own.
    ReferralLinks::instance().reset().ignore();
    return;
  }

  offerAnnouncementPopupWhenLoaded(context()).ignore();
  ReferralLinks::instance().attachIfPending().ignore();
  if (_servicesList._services.empty()) _seedFromPrimedCache();
  if (!_servicesList._services.empty()) {
    update([] {});
    _revalidateActiveServersInBackground(true).future().ignore();
  } else {
    update([this] { _servicesList._servicesLoading = true; });
    _loadActiveServers().future().ignore();
  }
}

}  // namespace korvel::app
