/*
 * Fills the page from the backend and the device, and keeps late answers from overwriting newer
 * state. Each load carries a generation number and compares it with the page's after its waits;
 * the upsell's resolving has a counter of its own. Replies are collected first and applied in one
 * update, because the saved configuration can only be read against the locations and capabilities
 * that came with it. Where split tunnelling is per device, the rules kept on the device replace
 * those of the server's configuration.
 */
#include "app/pages/free_tier/load/free_vpn_load.h"

#include <regex>
#include <utility>

#include "app/pages/free_tier/route/free_route.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/free_upsell_route.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/free_tier/free_vpn_request.h"
#include "app/services/preferences/preferences.h"
#include "app/services/split_exits/local_split_storage.h"
#include "app/services/split_intent/location_split_request.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The page is still mounted: what the page's requests are sent under besides the scope.
CurrencyTest mountedTest(const std::shared_ptr<FreeVpnPageState>& page) {
  // Held weakly, so a request that keeps this test does not keep the page alive; a page that is
  // gone counts as not mounted.
  std::weak_ptr<FreeVpnPageState> weak = page;
  return [weak] {
    std::shared_ptr<FreeVpnPageState> alive = weak.lock();
    return alive && alive->mounted();
  };
}

bool stillNewest(const std::shared_ptr<FreeVpnPageState>& page, int generation) {
  return page->current() && page->loadGeneration == generation;
}

// An unset or unknown stored value gives "auto", and so does a preference failure, so the load
// cannot stop here.
Task<std::string> storedRuEntryMode() {
  try {
    Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    std::shared_ptr<Preferences> prefs = co_await loading;
    co_return normalizeRuEntryCityMode(prefs->getString(FreeVpnPageState::kRuEntryModePreference).value_or(""));
  } catch (...) {
    co_return std::string("auto");
  }
}

// The presets whose id is "country:" and two capital letters; none on any failure.
Task<std::vector<TrafficPreset>> countryPresetsOf(AccountRequestScope scope, CurrencyTest isCurrent) {
  // "country:DE" passes, "country:de" and "country:DEU" do not. The expression is static, so it is
  // compiled once.
  static const std::regex kCountryPreset("^country:[A-Z]{2}$");
  std::vector<TrafficPreset> presets;
  try {
    Task<json::Json> reading = locationSplitRequest("/presets", std::move(scope), std::move(isCurrent));
    const json::Json reply = co_await reading;
    if (!reply.contains("data") || !reply["data"].is_array()) co_return presets;
    for (const json::Json& item : reply["data"]) {
      if (!item.is_object()) continue;
      try {
        TrafficPreset preset = TrafficPreset::fromJson(item);
        if (std::regex_match(preset.id, kCountryPreset)) presets.push_back(std::move(preset));
      } catch (...) {
        // A preset that does not read is left out.
      }
    }
  } catch (...) {
    // A failure outside the per-item catch drops what was gathered too, so the caller gets the
    // whole list or none.
    presets.clear();
  }
  co_return presets;
}

std::string languageOf(FreeVpnPageState& page) {
  return page.mounted() ? ui::Localizations::of(page.context()).languageCode() : std::string("en");
}

// Marks a reply whose account has been replaced meanwhile. The load then ends silently, as its
// error would not concern the account now signed in.
bool dropped(const DataOrFailure<json::Json>& reply) { return reply.message() == "account_superseded"; }

}  // namespace

Task<std::optional<std::vector<json::Json>>> localFreeSplitRules(std::string owner) {
  try {
    Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    std::shared_ptr<Preferences> prefs = co_await loading;
    if (!isSplitTunnelPerDeviceOnly(*prefs, owner)) co_return std::nullopt;
    co_return readLocalFreeSplitRules(*prefs, owner);
  } catch (...) {
    co_return std::nullopt;
  }
}

void startLoad(FreeVpnPageState& page) {
  // Raised before the load starts, which outdates the loads already running: with load 3 waiting,
  // a new one makes the counter 4, and load 3 stops at its next comparison.
  const int generation = ++page.loadGeneration;
  Task<void> loading = loadIssuedBody(page.self(), generation);
  (void)loading;
}

Task<void> loadIssuedBody(std::shared_ptr<FreeVpnPageState> page, int generation) {
  Task<std::string> mode = storedRuEntryMode();
  const std::string ruMode = co_await mode;
  // Tests mounted and the generation directly, as the scope may not have been captured yet at this
  // point.
  if (!page->mounted() || page->loadGeneration != generation) co_return;
  page->ruEntryCityMode = ruMode;

  if (!MyAPI::hasAccessToken()) {
    page->update([&] {
      page->loading = false;
      page->signedOut = true;
    });
    co_return;
  }
  // Captured once and then kept, so reloads of the same page go on under the account it was opened
  // for.
  if (!page->scope) {
    page->scope = page->widget().props.accountScope
                      ? *page->widget().props.accountScope
                      : captureAccountRequestScope(MyApiAccountClient::instance());
  }
  const AccountRequestScope scope = *page->scope;
  const CurrencyTest mounted = mountedTest(page);

  Task<DataOrFailure<json::Json>> asking = freeVpnRequest("capabilities", scope, mounted);
  const DataOrFailure<json::Json> reply = co_await asking;
  if (!stillNewest(page, generation) || dropped(reply)) co_return;
  if (!reply.isSuccess() || !reply.data()) {
    page->update([&] {
      page->loading = false;
      page->loadError = freeErrorOf(reply);
    });
    co_return;
  }
  FreeVpnCapabilities capabilities = FreeVpnCapabilities::fromJson(*reply.data());
  // Capabilities that are not ready are still stored, so the page can show them, but locations and
  // configuration are not requested.
  if (!capabilities.ready()) {
    page->update([&] {
      page->capabilities = std::move(capabilities);
      page->loading = false;
    });
    resolveRoute(*page);
    co_return;
  }

  // All three calls are created before the first is awaited, so they overlap instead of adding up
  // their waiting times. Failed presets come back as an empty list and do not stop the load.
  Task<DataOrFailure<json::Json>> locationsCall = freeVpnRequest("locations", scope, mounted);
  Task<DataOrFailure<json::Json>> configCall = freeVpnRequest("config", scope, mounted);
  Task<std::vector<TrafficPreset>> presetsCall = countryPresetsOf(scope, mounted);
  const DataOrFailure<json::Json> locationsReply = co_await locationsCall;
  const DataOrFailure<json::Json> configReply = co_await configCall;
  std::vector<TrafficPreset> presets = co_await presetsCall;
  if (!stillNewest(page, generation) || dropped(locationsReply) || dropped(configReply)) co_return;

  Task<std::optional<std::vector<json::Json>>> local = localFreeSplitRules(scope.owner());
  const std::optional<std::vector<json::Json>> localRules = co_await local;
  if (!stillNewest(page, generation)) co_return;

  const std::string language = languageOf(*page);
  // The order inside matters: applySaved checks the saved cities against the page's locations and
  // looks up the home country in its capabilities, so both must be in place before it runs.
  page->update([&] {
    page->countryPresets = std::move(presets);
    page->capabilities = std::move(capabilities);
    page->locations.clear();
    if (locationsReply.isSuccess() && locationsReply.data() && locationsReply.data()->contains("locations")) {
      page->locations = FreeVpnLocation::listFromJson((*locationsReply.data())["locations"], language);
    }
    // Stays empty for a failed reply as well as for an empty object, the case of nothing saved;
    // both lead to the recommendations. The device's rules are put only into a configuration that
    // exists.
    std::optional<json::Json> saved;
    if (configReply.isSuccess() && configReply.data() && configReply.data()->is_object() &&
        !configReply.data()->empty()) {
      saved = *configReply.data();
      if (localRules) {
        json::Json rules = json::Json::array();
        for (const json::Json& rule : *localRules) rules.push_back(rule);
        (*saved)["split_rules"] = std::move(rules);
      }
    }
    if (saved) {
      applySaved(*page, *saved);
    } else {
      applyRecommendations(*page);
    }
    page->loading = false;
    // One problem is shown at most, and the locations' failure comes first. The page still leaves
    // the loading state with whatever did arrive.
    if (!locationsReply.isSuccess()) {
      page->_setProblem(freeErrorOf(locationsReply));
    } else if (!configReply.isSuccess()) {
      page->_setProblem(freeErrorOf(configReply));
    }
  });
  resolveRoute(*page);
}

namespace {

Task<void> resolveRouteIssuedBody(std::shared_ptr<FreeVpnPageState> page, FreeUpsell source, int generation) {
  std::optional<FreeUpsell> resolved;
  try {
    Future<std::optional<FreeUpsell>> resolving = upsellForRoute(source);
    resolved = co_await resolving;
  } catch (...) {
    // A failed resolve leaves resolvedUpsell empty.
    co_return;
  }
  // The answer counts only if no later resolve has started and the page still works with the same
  // upsell.
  if (!page->mounted() || page->upsellGeneration != generation || page->resolvedUpsellSource != source) co_return;
  page->update([&] { page->resolvedUpsell = std::move(resolved); });
}

}  // namespace

void resolveRoute(FreeVpnPageState& page) {
  if (!page.capabilities || !page.capabilities->upsell || !page.capabilities->upsell->hasSums()) return;
  const FreeUpsell& source = *page.capabilities->upsell;
  if (page.resolvedUpsellSource == source) return;
  // Recorded before the answer arrives, so another call with the same upsell does not start a
  // second resolve. The earlier result is cleared at once, as it belongs to a different upsell.
  page.resolvedUpsellSource = source;
  page.resolvedUpsell.reset();
  // The upsell is passed by value: `source` refers into the page's capabilities, which a reload
  // may replace while the resolve waits.
  Task<void> resolving = resolveRouteIssuedBody(page.self(), source, ++page.upsellGeneration);
  (void)resolving;
}

Task<bool> adoptServerConfig(std::shared_ptr<FreeVpnPageState> page, bool revisionOnly) {
  if (!page->scope) co_return false;
  Task<DataOrFailure<json::Json>> reading = freeVpnRequest("config", *page->scope, mountedTest(page));
  const DataOrFailure<json::Json> reply = co_await reading;
  if (!page->current() || !reply.isSuccess() || !reply.data()) co_return false;
  json::Json saved = *reply.data();
  // Without a revision there is nothing to compare, so a reply that lacks one, or has it as
  // something other than a string, is not adopted.
  if (!saved.is_object() || saved.empty() || !saved.contains("config_revision") ||
      !saved["config_revision"].is_string()) {
    co_return false;
  }
  const std::string revision = saved["config_revision"].get<std::string>();
  // An equal revision means the page already has this configuration: with "a" on the page, a reply
  // with "a" returns false and one with "b" is adopted.
  if (revision.empty() || page->configRevision == revision) co_return false;
  Task<std::optional<std::vector<json::Json>>> local = localFreeSplitRules(page->owner());
  const std::optional<std::vector<json::Json>> localRules = co_await local;
  if (!page->current()) co_return false;
  if (localRules) {
    json::Json rules = json::Json::array();
    for (const json::Json& rule : *localRules) rules.push_back(rule);
    saved["split_rules"] = std::move(rules);
  }
  page->update([&] {
    if (revisionOnly) {
      page->configRevision = revision;
      return;
    }
    // Read before applySaved, which takes a new fingerprint of the settings and so would make them
    // look saved.
    const bool unsaved = !page->_settingsSaved();
    const std::string typed = page->domainsController->text();
    const bool typedSplit = page->splitEnabled;
    // applySaved appends to both lists, so they are emptied first; otherwise the old cities would
    // stay in front of the adopted ones.
    page->routeCityIds.clear();
    page->splitRules.clear();
    applySaved(*page, saved);
    // Puts the user's unsaved text back over the adopted domains. The switch is turned on when it
    // was on before or the text is not blank; with blank text and the switch off, the adopted
    // setting stands.
    if (unsaved && page->domainsController->text() != typed) {
      page->domainsController->setText(typed);
      const bool blank = typed.find_first_not_of(" \t\r\n") == std::string::npos;
      if (typedSplit || !blank) page->splitEnabled = true;
    }
  });
  co_return true;
}

void adoptOwnSave(FreeVpnPageState& page) {
  std::optional<std::pair<std::vector<std::int64_t>, std::optional<std::string>>> saved =
      FreeVpnConnection::takeLastSaved();
  if (!saved || !page.mounted()) return;
  // Moves the baseline to what the connection just saved, so the next comparison of revisions does
  // not take the page's own save for a change made elsewhere.
  page.update([&] {
    page.configRevision = saved->second;
    page.loadedCityIds = saved->first;
    if (page.routeCityIds != saved->first) {
      page.routeCityIds = saved->first;
      // Two cities are entry and exit, a single one is an exit without entry: {7, 12} gives entry
      // 7, {12} gives 0.
      page.entryCityId = page.routeCityIds.size() == 2 ? page.routeCityIds.front() : 0;
    }
  });
}

}  // namespace korvel::app
