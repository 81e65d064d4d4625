#pragma once

// NopayBoot: the free test drive's start-up, run once early in the app's start (and again,
// doing nothing, by the test drive's composition root). It makes the process-wide trial
// store, offer cache, door list and endpoint list; makes the trial's sign-in headers the
// source of the sign-in header interceptor; hangs the three door hooks into the app's API
// endpoint selection (extra candidates: the door bases while the doors' scope is "all";
// emergency doors: every candidate's door base; fallback doors: the fallback door bases);
// starts loading the door list's cache without waiting for it; and watches the signed-in
// account, clearing the cached offer whenever the account's key changes.
//
//   NopayBoot::install();                       // the app's entry; later calls do nothing
//   std::shared_ptr<NopayDoorList> doors = NopayBoot::doorList();
//   std::shared_ptr<NopayEndpoints> bases = NopayBoot::endpoints();
//   std::shared_ptr<NopayTrialStore> trial = NopayBoot::trialStore();
//
// Static members only, one state for the process; setContext() starts a new world (each
// test for itself). Runs on the app's event loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/doors/door/nopay_door_settings.h"
#include "app/features/nopay/doors/endpoints/nopay_endpoints.h"
#include "app/features/nopay/doors/list/nopay_door_list.h"
#include "app/features/nopay/identity/nopay_trial_store.h"
#include "app/features/nopay/offer/nopay_offer_cache.h"
#include "app/services/api_base/api_host_settings.h"
#include "app/services/preferences/preferences.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/plugins/secure_storage/secure_storage.h"

namespace korvel::app {

struct NopayBootContext {
  ApiHostSettings hosts;
  // Empty parent domains: NopayDoorSettings::from(hosts).
  NopayDoorSettings doors;
  // Where the door pins are kept; null: the app's secure storage (the one the cache
  // sealer was given at the entry).
  std::shared_ptr<plugins::SecureStorage> secureStorage;
  // Empty: DomainConfig::doorHosts.
  std::function<std::vector<std::string>()> configuredDoorHosts;
  // Empty: Preferences::getInstance.
  std::function<toolkit::async::Future<std::shared_ptr<Preferences>>()> preferences;
  // Null: the current executor's clock.
  const time::Clock* clock = nullptr;
  // The signed-in account's key as the offer cache files it: "" without an access token,
  // "?" when the token names no account. Empty: the app's API client's.
  std::function<std::string()> accountKey;
  // Raised on every change of the signed-in account. Null: the app's API client's.
  toolkit::async::ChangeNotifier* accountRevision = nullptr;
};

class NopayBoot {
 public:
  // Replaces the collaborators and forgets everything: the installed mark and the
  // instances (hooks already set in ApiEndpoint stay until it gets a new context).
  static void setContext(NopayBootContext context);

  // Returns at once, never fails; only the first call does anything.
  static void install();
  static bool installed();

  // The process-wide instances, made on first use.
  static std::shared_ptr<NopayDoorList> doorList();
  static std::shared_ptr<NopayEndpoints> endpoints();
  static std::shared_ptr<NopayTrialStore> trialStore();
  static std::shared_ptr<NopayOfferCache> offerCache();
  static const NopayDoorSettings& doorSettings();
  // The account key the way the offer cache files offers (see NopayBootContext).
  static std::string accountKey();
};

}  // namespace korvel::app
