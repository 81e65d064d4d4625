#pragma once

// FreeVpnPageState: the one state object of the free VPN page. Its fields are the page's
// settings (home country, route, direct domains and split rules), what the load read
// (capabilities, locations, presets, the saved baseline) and what the page tells the user
// (problem, notice). The page's behaviour lives in the folders beside this one as free
// functions taking the state, each folder's headers including only lower ones:
//
//   state/   the fields and the readings every other folder uses (this header)
//   route/   the route rules: recommendations, applying a saved configuration, the split
//            rules to send, the Russian entry, the edits the controls make, the route label
//   load/    the load, the upsell for the route, adopting the server's configuration
//   connect/ connect (with the pair fallback and the one re-read of a changed
//            configuration), the notifications requirement, release, delete, sign-in,
//            the Russian entry mode and the upgrade paths
//   view/    what the page shows for its state
//   screen/  createState, initState, dispose, the app-lifecycle reaction and build
//
// Route model: `routeCityIds` holds one point (the exit) or two (an entry in the home country
// followed by an exit abroad); with two, `entryCityId` is the first. Everything runs on the
// app's event loop. A step after a wait goes on only while `current()` holds and, for a load,
// while its generation is still the newest; a flow that waits keeps the state alive with its
// shared pointer (`self()`).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/free_tier/free_domestic_policy.h"
#include "app/models/free_tier/free_upsell.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/models/free_tier/free_vpn_error.h"
#include "app/models/free_tier/free_vpn_location.h"
#include "app/models/traffic_preset.h"
#include "app/pages/free_tier/free_vpn_page.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

class FreeVpnPageState final : public toolkit::ui::State<FreeVpnPage>, public toolkit::ui::WidgetsBindingObserver {
 public:
  // The preference of the Russian entry city mode, and its modes in the order offered.
  static constexpr const char* kRuEntryModePreference = "free_ru_entry_city_mode";
  static inline const std::vector<std::string> kRuEntryModes = {"auto", "mow", "led", "ovb"};

  FreeVpnPageState();
  ~FreeVpnPageState() override;

  // ---- lifecycle (screen/)
  void initState() override;
  void dispose() override;
  void didChangeAppLifecycleState(toolkit::ui::AppLifecycleState state) override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  // ---- fields
  // Captured at the first load (or taken from the opener) and kept for the page's life.
  std::optional<AccountRequestScope> scope;
  std::optional<FreeVpnCapabilities> capabilities;
  std::vector<FreeVpnLocation> locations;
  std::vector<std::int64_t> routeCityIds;
  std::int64_t entryCityId = 0;
  std::string ruEntryCityMode = "auto";
  bool splitEnabled = false;
  // Routing presets whose id is "country:" and two capital letters.
  std::vector<TrafficPreset> countryPresets;
  // Split rules other than the entry's direct domains, as received or added.
  std::vector<json::Json> splitRules;
  std::optional<FreeDomesticPolicy> domesticPolicy;
  std::shared_ptr<toolkit::ui::TextEditingController> domainsController;
  bool loading = true;
  bool busy = false;
  bool savedLoaded = false;
  bool signedOut = false;
  std::optional<FreeVpnError> loadError;
  std::optional<FreeVpnError> problem;
  std::optional<std::string> problemText;
  std::optional<std::string> problemDetail;
  std::optional<std::string> notice;
  std::optional<std::string> savedFingerprint;
  std::optional<FreeUpsell> resolvedUpsell;
  std::optional<FreeUpsell> resolvedUpsellSource;
  std::optional<std::string> configRevision;
  bool followingServer = false;
  std::vector<std::int64_t> loadedCityIds;
  bool notificationsConfirmed = false;
  bool preOfferShown = false;

  // The newest load; an older one stops at its next step.
  int loadGeneration = 0;
  // The upsell resolution of the newest source; an older one is dropped.
  int upsellGeneration = 0;

  // ---- readings
  // Mounted, the scope still the signed-in account's, and the opener's test not saying no.
  bool current() const;
  // Available locations with a country code other than the home country's (every available
  // location with a country code while no home country is chosen).
  std::vector<FreeVpnLocation> _exits() const;
  // The home countries offered: the capabilities' policy of each direct country code, with the
  // chosen one first when it is not among them.
  std::vector<FreeDomesticPolicy> _directPolicies() const;
  // A home country is chosen and the last route point is an available location abroad.
  bool validExit() const;
  // A home country, one or two distinct points and a valid exit.
  bool _validSettings() const;
  // Loaded, with locations, but none abroad.
  bool _noSeats() const;
  // The typed domains lower-cased, split at white space, commas and semicolons.
  std::vector<std::string> _domainList() const;
  bool _citiesAsLoaded() const;
  // The running tunnel is a free session ("free:").
  bool _freeActive() const;
  // The capabilities' upsell; with price sums, the one resolved for the route when it was
  // resolved from that very upsell, else the upsell without its sums.
  std::optional<FreeUpsell> _upsell() const;
  // {"city_ids", "country", "rules", "domains"} as JSON text.
  std::string _settingsFingerprint() const;
  // A saved baseline exists and the settings are still those.
  bool _settingsSaved() const;
  // The available location of a city id, or null.
  const FreeVpnLocation* locationOf(std::int64_t cityId) const;
  const std::string& placement() const { return widget().props.placement; }
  // The account owner of the page's scope ("" before the first load).
  std::string owner() const { return scope ? scope->owner() : std::string(); }

  // Sets the problem (its text: the given one, else the error's description; clears the
  // notice); none clears problem, text and detail. Needs the page mounted for the texts.
  void _setProblem(std::optional<FreeVpnError> error, std::optional<std::string> text = std::nullopt,
                   std::optional<std::string> permissionDetail = std::nullopt);
  // The change, then a redraw (the change alone while not mounted).
  void update(const std::function<void()>& change);

  std::shared_ptr<FreeVpnPageState> self() {
    return std::static_pointer_cast<FreeVpnPageState>(shared_from_this());
  }

 private:
  toolkit::ui::WidgetsBinding* _binding = nullptr;
  // Redraws when the tunnel's connection changes: the primary button reads whether a free
  // session runs.
  toolkit::async::ListenerHandle _connectionListener;
};

}  // namespace korvel::app
