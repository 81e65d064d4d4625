/*
 * Keeps the working copy of a location split configuration while it is edited, and answers the
 * questions its pickers and its save ask about it. initState fills `c` and the account scope, then
 * opening() starts two unawaited loads that may still replace parts of `c` and appPresets after
 * the first frame. The view and the save share these public fields; failures enter through
 * setError() and a finished save leaves through popSelf(). Code that resumes after a wait holds
 * the state by a shared pointer and checks that it is mounted, or that its origin is current,
 * before it touches the page.
 */
#include "app/pages/settings/location_split/state/location_split_state.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/local_stores/route_presets/app_route_preset_store.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/split_exits/local_split_storage.h"
#include "app/services/split_exits/split_exits.h"
#include "app/services/split_exits/split_missing_exits.h"
#include "app/services/split_tunnel/app_routes.h"
#include "app/models/service_location_label.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/split_exit/split_exit_status_panel.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

// The result is borrowed from the list's shared pointers, so the list, or another owner of the
// service, has to outlive it. An empty id finds nothing, and null entries are skipped.
const ActiveService* findService(const ActiveServiceList& services, const std::string& id) {
  if (id.empty()) return nullptr;
  for (const ActiveServicePtr& service : services) {
    if (service && service->id() == id) return service.get();
  }
  return nullptr;
}

bool isServiceId(const std::string& text) { return AppRoutePreset::isServiceIdDestination(text); }

// A service id of one of the services.
bool namesService(const ActiveServiceList& services, const std::string& id) {
  return isServiceId(id) && findService(services, id) != nullptr;
}

// The flag is trimmed and lowercased first, so " RU " counts too; an auto pair entry counts
// whatever its flag says.
bool isRussian(const ActiveService& service) {
  return service.isRuAutoPairEntry() || text::asciiLower(text::trim(service.flag())) == "ru";
}

}  // namespace

LocationSplitPageState::LocationSplitPageState() = default;

LocationSplitPageState::~LocationSplitPageState() = default;

// shared_from_this() needs a state already owned by a shared_ptr, so this cannot be called from
// the constructor.
std::shared_ptr<LocationSplitPageState> LocationSplitPageState::self() {
  return std::static_pointer_cast<LocationSplitPageState>(shared_from_this());
}

// A state kept alive by a waiting task can already be unmounted, so locking the pointer is not
// enough. The cast is unchecked: the weak handle must come from a LocationSplitPageState.
std::shared_ptr<LocationSplitPageState> LocationSplitPageState::mountedPage(const std::weak_ptr<ui::StateBase>& weak) {
  std::shared_ptr<ui::StateBase> state = weak.lock();
  if (!state || !state->mounted()) return nullptr;
  return std::static_pointer_cast<LocationSplitPageState>(state);
}

// The opener's callback is asked last, so it is not called for a page that is gone or whose
// session changed. A page without a scope counts as stale, whereas a missing callback counts as
// agreement.
bool LocationSplitPageState::originCurrent() const {
  if (!mounted()) return false;
  if (!editorScope || !editorScope->isCurrentNativeSession()) return false;
  const CurrencyTest& opener = props().isCurrent;
  return !opener || opener();
}

// The weak capture lets a long operation carry the test without keeping a closed page alive; once
// the page is gone the test answers false.
CurrencyTest LocationSplitPageState::originTest() {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak] {
    std::shared_ptr<LocationSplitPageState> page = mountedPage(weak);
    return page && page->originCurrent();
  };
}

int LocationSplitPageState::editorRevision() const { return editorScope ? editorScope->expectedAccountRevision() : -1; }

void LocationSplitPageState::rebuild(const std::function<void()>& change) {
  if (mounted()) {
    setState(change);
  } else if (change) {
    // `change` defaults to an empty function, and calling an empty std::function throws, hence the
    // check before this call.
    change();
  }
}

// ---- opening and loading

void LocationSplitPageState::initState() {
  // The completer and the scope must exist before opening(): loadAppPresets() copies the
  // completer, and originCurrent() is false without a scope, which would stop both loads.
  _appPresetsLoaded = std::make_shared<async::Completer<void>>();
  c = props().config;
  editorScope = props().accountScope ? *props().accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  opening();
}

// syncedConfig is taken before `others` may be cleared, so it still holds the received value,
// which defaultVpnOthersDestination() falls back on. A stale origin returns after that copy,
// leaving initialJson unset.
void LocationSplitPageState::opening() {
  try {
    syncedConfig = LocationSplitConfig::fromJson(c.toJson());
  } catch (...) {
    // A configuration this client wrote itself always reads back; keep the copy as it is.
    syncedConfig = c;
  }
  if (!originCurrent()) return;
  loadAppPresets().ignore();
  loadPerDeviceConfig().ignore();
  // A split switched on for the first time starts with other traffic unchosen.
  if (savedEntryServiceId().empty() && c.others == "direct") c.others.clear();
  // The baseline keeps "direct" where the page now shows no choice. With no saved entry and
  // `others` "direct", c.others becomes "" but initialJson still says "direct", so picking
  // "direct" again does not count as a change of that value.
  json::Json initial = c.toJson();
  if (c.others.empty()) initial["others"] = "direct";
  initialJson = initial.dump();
}

// The device's store wins over the configuration: the configuration's presets are used only when
// the store yields none for this device. They are read before the first wait, so edits made to `c`
// meanwhile do not affect the load.
async::Task<void> LocationSplitPageState::loadAppPresets() {
  std::shared_ptr<LocationSplitPageState> page = self();
  const std::shared_ptr<async::Completer<void>> loaded = _appPresetsLoaded;
  try {
    const std::vector<AppRoutePreset> fromConfig = page->c.appPresets.value_or(std::vector<AppRoutePreset>{});
    page->otherPlatformPresets = appRoutePresetsForOtherDevices(fromConfig);
    async::Future<std::vector<AppRoutePreset>> reading = appStore().migrateLegacy();
    const std::vector<AppRoutePreset> stored = co_await reading;
    std::vector<AppRoutePreset> shown = appRoutePresetsForThisDevice(stored);
    // The comparison is by number of presets: with 3 stored and 2 usable here, the 2 are written
    // back; equal counts write nothing.
    if (shown.size() < stored.size()) {
      async::Future<bool> saving = appStore().save(shown);
      co_await saving;
    }
    // Seeding also writes to the store, so the next opening finds these presets there.
    if (shown.empty() && !fromConfig.empty()) {
      shown = appRoutePresetsForThisDevice(fromConfig);
      async::Future<bool> seeding = appStore().save(shown);
      co_await seeding;
    }
    if (page->mounted()) page->rebuild([&] { page->appPresets = std::move(shown); });
  } catch (...) {
    // The page goes on with the presets it has; the save must not wait forever.
  }
  // Placed after the catch so that success and failure both reach it; a save waiting on
  // appPresetsLoaded() would otherwise hang.
  if (!loaded->isCompleted()) loaded->complete();
}

async::Task<void> LocationSplitPageState::loadPerDeviceConfig() {
  std::shared_ptr<LocationSplitPageState> page = self();
  try {
    async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await opening;
    // The origin is checked after the wait and before the token is read, so the flag is not looked
    // up for an account the page was not opened under.
    if (!prefs || !page->originCurrent()) co_return;
    const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
    const bool perDevice = isSplitTunnelPerDeviceOnly(*prefs, owner);
    std::optional<LocationSplitConfig> local;
    // With the flag on but no local copy, the opener's configuration stays in place and only
    // perDeviceOnly changes.
    if (perDevice) local = readLocalLocationSplitConfig(*prefs, owner);
    if (!page->mounted()) co_return;
    page->rebuild([&] {
      page->perDeviceOnly = perDevice;
      if (local) {
        page->adoptConfig(*local);
        // The marks for empty choices belonged to the configuration just replaced.
        page->showMissing = false;
      }
    });
  } catch (...) {
    // Without the flag the page edits the configuration as the opener passed it.
  }
}

async::Future<void> LocationSplitPageState::appPresetsLoaded() const { return _appPresetsLoaded->future(); }

// Presets and rules are replaced, not merged, and the lists are cleared before they are filled, so
// `other` must not be `c` itself. initialJson is left alone: an adopted copy that differs from the
// opener's configuration counts as a change when saved.
void LocationSplitPageState::adoptConfig(const LocationSplitConfig& other) {
  c.entryServiceId = other.entryServiceId;
  c.others = other.others;
  c.presets.clear();
  for (const TrafficPreset& preset : other.presets) {
    TrafficPreset copy;
    copy.id = preset.id;
    copy.name = preset.name;
    copy.networks = preset.networks;
    copy.domains = preset.domains;
    c.presets.push_back(std::move(copy));
  }
  c.rules.clear();
  for (const TrafficRule& rule : other.rules) c.rules.push_back({.destination = rule.destination, .presetId = rule.presetId});
}

// ---- service sets

ActiveServiceList LocationSplitPageState::owned() const {
  // Null entries are dropped here and in reachable(), which is why destinations() and
  // defaultVpnOthersDestination() can dereference the services they loop over without a check.
  ActiveServiceList kept;
  for (const ActiveServicePtr& service : services()) {
    if (service && !service->isGuest()) kept.push_back(service);
  }
  return kept;
}

ActiveServiceList LocationSplitPageState::reachable() const {
  ActiveServiceList kept;
  for (const ActiveServicePtr& service : services()) {
    if (service && splitDestinationReachable(*service)) kept.push_back(service);
  }
  return kept;
}

bool LocationSplitPageState::otherVpnForApps() const { return c.appDestinations.has_value(); }

// ---- errors and closing

void LocationSplitPageState::setError(const std::string& message, const std::string& key) {
  // A failure that arrives after the page closed or the session changed is dropped. The text, its
  // key and both counters change in one rebuild, so a redraw does not pair a new message with old
  // numbers.
  if (!originCurrent()) return;
  rebuild([&] {
    error = message;
    errorKey = key;
    errorRevision = editorRevision();
    errorGeneration = saveGeneration;
  });
}

// Three situations are handled: the page on top is popped with the result; popups above it are
// popped one per pass first, so a dialog over a sheet takes two passes; under an opaque page the
// route is removed from the history without disturbing what is shown.
void LocationSplitPageState::popSelf(const LocationSplitConfig& saved) {
  if (!mounted()) return;
  ui::ModalRoute* own = ui::ModalRoute::of(context());
  if (own == nullptr) {
    MyNavigator::pop(context(), std::any(saved));
    return;
  }
  // A route that is no longer active has left already, so no second result is sent.
  if (!own->isActive()) return;
  ui::NavigatorState* navigator = own->navigator();
  if (navigator == nullptr) return;
  // Popups above the page (dialogs, sheets, menus) go; a full page above it stays and the
  // page's route is taken out from beneath it with the result.
  while (!own->isCurrent()) {
    ui::RoutePtr top = navigator->currentRoute();
    if (!top) return;
    if (top->opaque()) {
      const std::vector<ui::RoutePtr>& history = navigator->history();
      auto it = std::find_if(history.begin(), history.end(), [own](const ui::RoutePtr& r) { return r.get() == own; });
      if (it == history.end()) return;
      // `own` is a raw pointer; this shared handle keeps the route alive while it is taken out of
      // the history.
      ui::RoutePtr route = *it;
      // The pusher gets the saved configuration (the first delivered result counts), then
      // the route leaves the history without its exit.
      route->didRemove(std::any(saved));
      navigator->removeRoute(route);
      return;
    }
    // When the navigator declines to pop, the method gives up; looping on would ask the same route
    // forever.
    if (!navigator->pop()) return;
  }
  navigator->pop(std::any(saved));
}

// ---- destinations

SplitDestinationList LocationSplitPageState::destinations(const std::optional<std::string>& current,
                                                          LocationSplitDestinationOptions options) const {
  // The entry picker offers owned services only, while the other pickers also list reachable guest
  // seats, which the rule pickers show disabled. Rows come in a fixed order: the built-in choices,
  // a row for a vanished selection, then the services.
  const ActiveServiceList set = options.entry ? owned() : reachable();
  const std::string language = uiLanguage();
  SplitDestinationList rows;
  if (options.entry) {
    rows.push_back({.value = "", .label = text("location_split_off"), .icon = ui::Icons::powerSettingsNew});
  } else {
    rows.push_back({.value = "direct",
                    .label = text("location_split_direct"),
                    .icon = AppIcons::arrowUpward,
                    .hint = text(options.apps ? "app_routes_direct_hint" : "location_split_direct_hint")});
  }
  if (options.allowBlock) {
    rows.push_back({.value = "block",
                    .label = text("location_split_block"),
                    .icon = AppIcons::block,
                    .danger = true,
                    .hint = text("location_split_block_hint")});
  }
  // A selection that no longer matches a service still gets a row, disabled and with a warning.
  // For example, "1009" with only 1001 and 1002 in the set appears as a missing VPN instead of
  // disappearing from the picker.
  const std::string value = current.value_or("");
  const bool shownAbove = value.empty() || value == "direct" || (value == "block" && options.allowBlock);
  if (!shownAbove && findService(set, value) == nullptr) {
    rows.push_back({.value = value,
                    .label = text("location_split_missing_vpn"),
                    .icon = AppIcons::helpOutline,
                    .enabled = false,
                    .warning = text("location_split_missing_vpn_row")});
  }
  for (const ActiveServicePtr& service : set) {
    const bool isEntry = service->id() == c.entryServiceId;
    SplitDestination row;
    row.value = service->id();
    row.service = service;
    row.label = locationSplitPlaceName(*service, language);
    // The place name may already end with the service's own "SHARED" badge.
    const std::string shared = " · SHARED";
    // The length test must come first: for a label shorter than the badge the subtraction would
    // wrap around and compare() would throw. "Oslo" becomes "Oslo · SHARED", and a label already
    // ending that way is left as it is.
    if (service->vpnTier() == "shared" &&
        (row.label.size() < shared.size() || row.label.compare(row.label.size() - shared.size(), shared.size(), shared) != 0)) {
      row.label += shared;
    }
    row.icon = service->access() == "guest" ? AppIcons::people : AppIcons::globe;
    if (options.apps) {
      // The entry can be chosen for programs in any case; other services need app destinations in
      // the configuration.
      row.enabled = isEntry || otherVpnForApps();
      if (otherVpnForApps()) {
        row.hint = text("app_routes_other_vpn_hint_windows");
      } else {
        row.hint = text(isEntry ? "app_routes_vpn_hint" : "app_routes_other_vpn_unavailable");
      }
    } else {
      // In the entry picker this comes out true for each row, because owned() has already left the
      // guests out.
      row.enabled = !service->isGuest();
      if (!options.entry) {
        if (service->isGuest()) {
          row.hint = text("location_split_guest_vpn_rules_hint");
        } else {
          row.hint = text(isEntry ? "location_split_vpn_entry_hint" : "location_split_vpn_hint");
        }
      }
    }
    if (const std::optional<SplitExitStatus>& down = service->splitExit()) {
      // The lookup goes through the full service list, not `set`, so a place can be named even
      // when its service is not offered in this picker.
      const ActiveServicePtr via = splitExitService(services(), down->via());
      const std::string place = splitExitPlaceName(language, via.get());
      // The text takes the place as its one argument, by position or by the name "place".
      toolkit::l10n::Args args = toolkit::l10n::Args::positional({place});
      args.set("place", place);
      row.warning = mounted() ? ui::Localizations::of(context()).tr("split_exit_row", args) : std::string("split_exit_row");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The first candidate that fits wins: the current choice, the choice received at opening, the
// entry's paired exit, the first rule that names another owned service, and finally the entry
// itself. With entry 1001 unpaired, both `others` values "direct" and a rule to an owned 1002, the
// answer is 1002.
std::string LocationSplitPageState::defaultVpnOthersDestination() const {
  const ActiveServiceList mine = owned();
  if (namesService(mine, c.others)) return c.others;
  if (namesService(mine, syncedConfig.others)) return syncedConfig.others;
  const std::string& entryId = c.entryServiceId;
  const ActiveService* entry = namesService(mine, entryId) ? findService(mine, entryId) : nullptr;
  // An entry that is empty or not among the owned services is returned unchanged, so callers can
  // get an empty string.
  if (entry == nullptr) return entryId;
  if (entry->pairedExitServiceId()) {
    const std::string paired = std::to_string(*entry->pairedExitServiceId());
    if (paired != entryId && namesService(mine, paired)) return paired;
  }
  for (const TrafficRule& rule : c.rules) {
    if (rule.destination != entryId && namesService(mine, rule.destination)) return rule.destination;
  }
  // A Russian entry gets a foreign exit only if the choice is unambiguous: one owned non-Russian
  // service is returned, while none or two fall through to the entry.
  if (isRussian(*entry)) {
    const ActiveService* single = nullptr;
    int count = 0;
    for (const ActiveServicePtr& service : mine) {
      if (service->id() == entryId || isRussian(*service)) continue;
      single = service.get();
      ++count;
    }
    if (count == 1) return single->id();
  }
  return entryId;
}

void LocationSplitPageState::trackPick(const std::string& targetType, const std::string& value,
                                       const std::optional<std::string>& presetId) const {
  std::string destination = "service";
  if (value == "direct" || value == "block" || value == "vpn") {
    destination = value;
  } else if (value == c.entryServiceId) {
    destination = "entry";
  }
  std::optional<std::string> preset = presetId;
  // rfind with position 0 is a prefix test. A preset such as "custom:1" is reported just as
  // "custom", while catalogue ids are reported as they are.
  if (preset && preset->rfind("custom:", 0) == 0) preset = "custom";
  AppActionEvents::splitRule("destination_picked",
                             {.serviceId = c.entryServiceId.empty() ? std::nullopt : std::optional(c.entryServiceId),
                              .targetType = targetType,
                              .destination = destination,
                              .presetId = preset});
}

// ---- presets and checks

std::vector<TrafficPreset> LocationSplitPageState::presets() const {
  // The configuration's own presets come first, matching name(), where an own preset hides a
  // catalogue preset with the same id.
  std::vector<TrafficPreset> all = c.presets;
  all.insert(all.end(), presetLibrary().begin(), presetLibrary().end());
  return all;
}

std::string LocationSplitPageState::name(const std::string& presetId) const {
  const std::string language = uiLanguage();
  for (const TrafficPreset& preset : c.presets) {
    if (preset.id == presetId) return preset.localizedName(language);
  }
  for (const TrafficPreset& preset : presetLibrary()) {
    if (preset.id == presetId) return preset.localizedName(language);
  }
  return presetId;
}

int LocationSplitPageState::missingChoices() const {
  // One empty rule, one empty program preset and an empty `others` with the entry set give 3.
  // Program presets arrive from an asynchronous load, so a count taken before appPresetsLoaded()
  // completes can be too low.
  int missing = 0;
  for (const TrafficRule& rule : c.rules) {
    if (rule.destination.empty()) ++missing;
  }
  for (const AppRoutePreset& preset : appPresets) {
    if (preset.destination().empty()) ++missing;
  }
  if (!c.entryServiceId.empty() && c.others.empty()) ++missing;
  return missing;
}

// Only the configuration's own presets are examined; a catalogue id yields nothing. Suffixes must
// begin at a dot: against "core.korvelvpn.test", "a.core.korvelvpn.test" matches but
// "mycore.korvelvpn.test" does not. The test runs both ways, so the parent "korvelvpn.test" is
// caught too.
std::optional<std::string> LocationSplitPageState::protectedTarget(const std::string& presetId) const {
  const auto preset = std::find_if(c.presets.begin(), c.presets.end(), [&](const TrafficPreset& p) { return p.id == presetId; });
  if (preset == c.presets.end()) return std::nullopt;
  auto endsWithLabel = [](const std::string& longer, const std::string& shorter) {
    return longer.size() > shorter.size() + 1 && longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0 &&
           longer[longer.size() - shorter.size() - 1] == '.';
  };
  for (const std::string& domain : preset->domains) {
    const std::string d = text::asciiLower(domain);
    if (d.empty()) continue;
    for (const std::string& own : locationSplitOwnDomains()) {
      if (d == own || endsWithLabel(d, own) || endsWithLabel(own, d)) return domain;
    }
    if (DomainConfig::isControlPlaneDomain(d)) return domain;
  }
  return std::nullopt;
}

// ---- neighbours

async::Task<void> LocationSplitPageState::openServiceSettings(ActiveServicePtr service) {
  if (!service || !mounted()) co_return;
  std::shared_ptr<LocationSplitPageState> page = self();
  // The callback is copied before the wait, so the opener still receives the result if this page
  // is closed while the settings page is open.
  const std::function<void(ServiceSettingsResult)> onClosed = props().onServiceSettingsClosed;
  ServerSettingsPageProps settings = ServerSettingsPage::propsFor(std::move(service), editorScope, [weak = page->weak_from_this(), opener = props().isCurrent]() -> std::optional<bool> {
    if (!mountedPage(weak)) return false;
    return !opener || opener();
  });
  async::Future<std::any> closed = ServerSettingsPage::open(ui::Navigator::of(page->context()), std::move(settings));
  const std::any result = co_await closed;
  if (onClosed) onClosed(serviceSettingsResultOf(result));
}

AppRoutePresetStore& LocationSplitPageState::appStore() { return AppRoutePresetStore::instance(); }

std::string LocationSplitPageState::text(const std::string& key) const {
  if (!mounted()) return key;
  return ui::Localizations::of(context()).tr(key);
}

std::string LocationSplitPageState::uiLanguage() const {
  if (!mounted()) return "en";
  return ui::Localizations::of(context()).languageCode();
}

// A title "Oslo" with detail "2" gives "Oslo · 2"; a missing or empty detail leaves "Oslo" with no
// dangling separator.
std::string locationSplitPlaceName(const ActiveService& service, const std::string& language) {
  const ServiceLocationLabel label = serviceLocationLabel(service, language);
  const std::optional<std::string> detail = label.detail();
  return detail && !detail->empty() ? label.title + " · " + *detail : label.title;
}

}  // namespace korvel::app
