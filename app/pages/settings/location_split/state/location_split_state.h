#pragma once

// LocationSplitPageState: the one state object of the location split page. The page's view,
// its save, the tunnel restart after a save, the application routing section and the
// one-click presets are free functions in the page's other folders that take this state by
// reference and read and write its public fields:
//
//   toolkit::async::Task<void> saveLocationSplit(LocationSplitPageState& page);   // save/
//   toolkit::ui::WidgetPtr buildLocationSplitView(LocationSplitPageState& page,
//                                                 toolkit::ui::BuildContext& context);   // view/
//
// Everything runs on the app's event loop. Late results are dropped: after every wait an
// operation holds the state with `auto self = page.self();` and goes on touching it only
// while `page.originCurrent()` (or at least `page.mounted()`) holds. Change fields and
// redraw with rebuild(); close the page with popSelf(saved).
//
// `c` is the working configuration: a copy of the opener's configuration taken when the
// page opens (the opener only uses the page's result). The page's build is defined beside
// the widget (location_split_page.cpp) and hands the whole screen to the view.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/app_route_preset.h"
#include "app/models/location_split_config.h"
#include "app/models/traffic_preset.h"
#include "app/pages/settings/location_split/state/location_split_page_widget.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "app/widgets/split_pickers/split_destination.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

class AppRoutePresetStore;

// Which destination picker the rows are for (none set: the picker of other traffic).
struct LocationSplitDestinationOptions {
  // The pickers of rules (a block choice).
  bool allowBlock = false;
  // The pickers of program presets.
  bool apps = false;
  // The picker of the entry (off, then the owned services).
  bool entry = false;
};

class LocationSplitPageState : public toolkit::ui::State<LocationSplitPage> {
 public:
  LocationSplitPageState();
  ~LocationSplitPageState() override;

  // The key of the default error (and of any failure without a key of its own).
  static constexpr const char* kSaveFailedKey = "location_split_save_failed";
  static constexpr const char* kChooseRequiredKey = "location_split_choose_required";
  static constexpr const char* kReconnectFailedKey = "location_split_reconnect_failed";
  // The platform named by the program keys of the presets the page shows. The presets are cut
  // to the keys this device's tunnel core matches (appRoutePresetsForThisDevice: Windows keys
  // and, where the runner lists programs by path, absolute paths); the others are kept aside.
  static constexpr const char* kAppRoutePlatform = "windows";

  // ---- the page's fields (initial values as the page starts)

  // The working configuration (a copy of the opener's, taken when the page opens).
  LocationSplitConfig c;
  // The account scope of every currency test (the opener's, else the one current at opening).
  std::optional<AccountRequestScope> editorScope;
  // A deep copy of the configuration as the page received it.
  LocationSplitConfig syncedConfig;
  // The JSON text of `c` at opening ("others" written "direct" when empty); none while the
  // page opened stale. A save whose body equals it (with the same entry) calls nothing.
  std::optional<std::string> initialJson;
  // A save runs: every editing control is disabled.
  bool saving = false;
  // The translated error shown in the footer and its key (or reason).
  std::optional<std::string> error;
  std::string errorKey = kSaveFailedKey;
  // Raised by every save that passes its choice check.
  int saveGeneration = 0;
  // saveGeneration and the scope's expected account revision when the error was set.
  int errorGeneration = 0;
  int errorRevision = -1;
  // The service to reconnect after a save, and the kind of that reconnect.
  std::optional<std::string> reconnectServiceId;
  std::optional<VPNProtocolType> reconnectProtocol;
  // The configuration the backend returned for the last successful save.
  std::optional<LocationSplitConfig> savedConfig;
  // The tunnel restart after a save runs (its button shows progress).
  bool reconnecting = false;
  // The destination of other traffic was chosen during this visit (by the user or by an
  // application routing mode).
  bool othersExplicit = false;
  // The per-device-only switch as read at opening or changed by the user.
  bool perDeviceOnly = false;
  // The application route presets of this platform shown and edited on the page.
  std::vector<AppRoutePreset> appPresets;
  // The parts of the configuration's app presets that hold other platforms' keys, kept aside
  // and sent back unchanged.
  std::vector<AppRoutePreset> otherPlatformPresets;
  // A save was refused because destinations are unchosen: the fields mark empty choices.
  bool showMissing = false;

  // ---- basics

  const LocationSplitPageProps& props() const { return widget().props; }
  const ActiveServiceList& services() const { return props().services; }
  const std::string& savedEntryServiceId() const { return props().savedEntryServiceId; }
  const std::optional<std::string>& settingsServiceId() const { return props().settingsServiceId; }
  const std::vector<TrafficPreset>& presetLibrary() const { return props().presetLibrary; }

  // A strong handle for an operation that waits (keeps the state alive, not mounted).
  std::shared_ptr<LocationSplitPageState> self();
  // The page behind a weak handle while it is still mounted; null otherwise.
  static std::shared_ptr<LocationSplitPageState> mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak);

  // The page is shown, its editor scope is still the current native session and the
  // opener's isCurrent answers true.
  bool originCurrent() const;
  // originCurrent as a test that holds the state weakly.
  CurrencyTest originTest();
  // The expected account revision of the editor scope (-1 without one).
  int editorRevision() const;

  // Runs `change` and redraws while mounted (setState); after unmounting the change is
  // applied without a redraw.
  void rebuild(const std::function<void()>& change = {});

  // ---- opening and loading

  // Prepares the page: the deep copy, the two loads (not awaited), an unchosen "others" for
  // a split switched on for the first time, initialJson. Nothing loads while the origin is
  // stale. Called by initState.
  void opening();
  // The application route presets of this platform, from the device's store (seeded by the
  // configuration's presets when the store is empty); completes appPresetsLoaded on every path.
  toolkit::async::Task<void> loadAppPresets();
  // The per-device-only flag and, when it is on, the local copy of the configuration.
  toolkit::async::Task<void> loadPerDeviceConfig();
  // Completes once the application presets finished loading, successfully or not (never
  // while the page opened stale). A save waits for it before it reads appPresets.
  toolkit::async::Future<void> appPresetsLoaded() const;
  // Takes entry, others, presets (id, name, networks and domains only) and rules of `other`;
  // revision and the app members of `c` stay.
  void adoptConfig(const LocationSplitConfig& other);

  // ---- service sets

  // The services that are not guest (or company) seats, in order.
  ActiveServiceList owned() const;
  // The services a split destination can name (splitDestinationReachable), in order.
  ActiveServiceList reachable() const;
  // `c` has app destinations (not null): programs may go through other services.
  bool otherVpnForApps() const;
  // Application routes are offered: always on this platform.
  bool appRoutes() const { return true; }

  // ---- errors and closing

  // While the origin is current: shows `text` in the footer with `key`, recording the
  // editor's revision and the save generation.
  void setError(const std::string& text, const std::string& key);
  // Closes the page with the saved configuration as its result, also when popups are above
  // it (they are popped) or a full page is above it (the page's route is removed beneath it).
  void popSelf(const LocationSplitConfig& saved);

  // ---- destinations

  // The rows of a destination picker for the current value.
  SplitDestinationList destinations(const std::optional<std::string>& current,
                                    LocationSplitDestinationOptions options = {}) const;
  // The default destination of other traffic in the bypass mode (a service id or empty).
  std::string defaultVpnOthersDestination() const;
  // Records a destination pick: target type "others", "rule" or "apps", the value, the preset.
  void trackPick(const std::string& targetType, const std::string& value,
                 const std::optional<std::string>& presetId = std::nullopt) const;

  // ---- presets and checks

  // The presets of `c` followed by the catalogue.
  std::vector<TrafficPreset> presets() const;
  // The localized name of the first preset with that id; the id itself when there is none.
  std::string name(const std::string& presetId) const;
  // Rules and program presets with an empty destination, plus one for an empty "others"
  // while the entry is set.
  int missingChoices() const;
  // The first of the system's own domains (or a parent or subdomain of one) that the
  // configuration's own preset with that id lists, as written there; none otherwise.
  std::optional<std::string> protectedTarget(const std::string& presetId) const;

  // ---- neighbours

  // Pushes the server settings page of the service from the right; its result goes to the
  // opener's onServiceSettingsClosed.
  toolkit::async::Task<void> openServiceSettings(ActiveServicePtr service);
  // The device's store of application route presets.
  static AppRoutePresetStore& appStore();
  // The platform of the program keys shown here.
  static std::string activeAppRoutePlatform() { return kAppRoutePlatform; }

  // The translated text of a key (the key itself while unmounted), and the UI language.
  std::string text(const std::string& key) const;
  std::string uiLanguage() const;

  // ---- the widget's hooks
  void initState() override;
  // Defined with the widget (location_split_page.cpp): the view builds the screen.
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

 private:
  std::shared_ptr<toolkit::async::Completer<void>> _appPresetsLoaded;
};

// The place name of a service in the language: its first location label's title, followed
// by " · " and its detail when it has one.
std::string locationSplitPlaceName(const ActiveService& service, const std::string& language);

// The system's own domains a block rule must not cover (a setting of the system: the web,
// API, core and alternate web domains).
const std::vector<std::string>& locationSplitOwnDomains();

}  // namespace korvel::app
