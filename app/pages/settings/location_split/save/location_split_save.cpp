/*
 * Saves the page's split and carries it into the running tunnel. saveLocationSplit guards against
 * a second save, builds the currency tests, runs saveWork inside an apply attempt and turns its
 * exceptions into a page error or a restart through reconnectAfterSave. saveWork checks the
 * configuration, sends it, stores the application presets, clears caches and reconnects, testing
 * after its waits whether this save still counts. The two share a SaveRun, which tells the error
 * handling how far the work got and which requirements must be released. The order matters: caches
 * are cleared before the reconnect, and releases run before a restart.
 */
#include "app/pages/settings/location_split/save/location_split_save.h"

#include <exception>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/pages/settings/location_split/restart/split_tunnel_restart.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/local_stores/route_presets/app_route_preset_store.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/api/my_api.h"
#include "app/services/preferences/preferences.h"
#include "app/services/split_exits/local_split_storage.h"
#include "app/services/split_exits/split_missing_exits.h"
#include "app/services/split_tunnel/app_routes.h"
#include "app/services/split_tunnel/validation/split_target_validation.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

constexpr const char* kTag = "LocationSplitSave";

// What one save keeps across its work and its end.
struct SaveRun {
  // The saved-routing requirements to give back when the save ends, in order.
  std::vector<std::function<void()>> releases;
  // The backend (or the unchanged configuration) holds the new split.
  bool stored = false;
  // A newer connect took the reconnect over.
  bool superseded = false;
};

std::optional<std::string> noneWhenEmpty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

std::string translated(const LocationSplitPageState& page, const std::string& key, const std::vector<std::string>& args) {
  // The localizations are looked up through the page's context, so a page that is no longer
  // mounted gets the bare key back.
  if (!page.mounted()) return key;
  return ui::Localizations::of(page.context()).tr(key, toolkit::l10n::Args::positional(args));
}

bool listed(const ActiveServiceList& services, const std::string& id) {
  // An empty id stands for no choice and must not match a service.
  if (id.empty()) return false;
  for (const ActiveServicePtr& service : services) {
    if (service && service->id() == id) return true;
  }
  return false;
}

// Adapts the yes-or-no currency test to the optional answer that MyVPN::status expects. The test
// is captured by value, so it stays valid while the reading runs.
async::Future<ConnectionStatus> tunnelStatus(const CurrencyTest& current) {
  return MyVPN::status({.isCurrent = [current]() -> std::optional<bool> { return current(); }, .preserveUnknown = true});
}

// The checks before anything is written: blocked own domains, and destinations that are not
// services the account can use.
void checkDestinations(const LocationSplitPageState& page) {
  // Throws a StateError with a translated message, which saveLocationSplit puts on the page as it
  // is. The target checks run even without an entry; the block and destination checks need one.
  const LocationSplitConfig& c = page.c;
  // The configuration's own presets that rules use carry only valid targets: a preset read
  // from the device or the backend may hold what the editor would never have let through.
  for (const TrafficRule& rule : c.rules) {
    // Only presets named by a rule are examined, so an invalid line in an unused preset does not
    // stop the save.
    for (const TrafficPreset& preset : c.presets) {
      if (preset.id != rule.presetId) continue;
      for (const std::string& network : preset.networks) {
        if (!isNetworkTarget(network)) throw async::StateError(translated(page, "location_split_invalid_line", {network}));
      }
      for (const std::string& domain : preset.domains) {
        if (!isValidTarget(domain)) {
          throw async::StateError(translated(page, "location_split_invalid_line", {domain}));
        }
      }
    }
  }
  const std::string& entry = c.entryServiceId;
  // Without an entry the split is off, so there are no destinations to check.
  if (entry.empty()) return;
  // A set, so a service used several times is looked up once. With entry "101", others "101" and
  // rules to "103" and "direct", it holds "101" and "103".
  std::set<std::string> wanted{entry};
  if (c.others != "direct" && c.others != "block") wanted.insert(c.others);
  for (const TrafficRule& rule : c.rules) {
    if (rule.destination != "direct" && rule.destination != "block") wanted.insert(rule.destination);
  }
  // A rule may not block a target the page protects. The message names the first such target, so
  // the user can find the line.
  for (const TrafficRule& rule : c.rules) {
    if (rule.destination != "block") continue;
    if (std::optional<std::string> target = page.protectedTarget(rule.presetId)) {
      throw async::StateError(translated(page, "location_split_block_protected", {*target}));
    }
  }
  // The entry has to be among the owned services, while the other destinations only need to be
  // reachable. The entry is in the wanted set as well, so it must pass both tests.
  bool available = listed(page.owned(), entry);
  const ActiveServiceList reachable = page.reachable();
  for (const std::string& id : wanted) available = available && listed(reachable, id);
  if (!available) throw async::StateError(page.text("location_split_unavailable"));
}

// The application presets of the page, as the configuration carries them.
void bringAppPresetsUpToDate(LocationSplitPageState& page) {
  std::vector<AppRoutePreset> kept;
  for (const AppRoutePreset& preset : appRoutePresetsForThisDevice(page.appPresets)) {
    // Presets without packages or without a destination have no effect on routing and are not
    // sent.
    if (!preset.packages().empty() && !preset.destination().empty()) kept.push_back(preset);
  }
  // Presets of other platforms are added back unfiltered. Without them a save from this device
  // would drop them from the configuration.
  kept.insert(kept.end(), page.otherPlatformPresets.begin(), page.otherPlatformPresets.end());
  // The destinations are derived from the kept list, so this must come before the list is moved
  // away in the next line.
  page.c.appDestinations = appRouteDestinations(kept, page.c.entryServiceId);
  page.c.appPresets = std::move(kept);
}

json::Json saveBody(const LocationSplitPageState& page) {
  json::Json body = page.c.toJson();
  // An unchosen others destination is sent as "direct" but without the explicit mark. So others ""
  // gives only "direct", while a chosen "direct" also gives "others_explicit": true.
  if (page.c.others.empty()) body["others"] = "direct";
  if (page.othersExplicit && page.c.others == "direct") body["others_explicit"] = true;
  return body;
}

// Takes the configuration by value, because the coroutine waits before it uses it and the page's
// copy may change meanwhile. The copy is stored under the owner of the current access token;
// without preferences nothing is written.
async::Task<void> writeLocalCopy(LocationSplitConfig config) {
  async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await opening;
  if (!prefs) co_return;
  async::Future<void> writing = writeLocalLocationSplitConfig(prefs, config, MyAPI::_accessTokenOwner(MyAPI::accessToken));
  co_await writing;
}

// The save's work inside the apply attempt. Answers false when it stopped at a currency test.
async::Task<bool> saveWork(std::shared_ptr<LocationSplitPageState> page, VPNConfigurationApplyAttemptPtr attempt,
                           std::shared_ptr<SaveRun> run, CurrencyTest current, CurrencyTest originalCurrent) {
  // The currency test is repeated after the waits, since the page, the account session or the
  // attempt may have changed in the meantime. Answering false ends the save quietly, with no error
  // on the page.
  if (!current()) co_return false;
  async::Future<void> loaded = page->appPresetsLoaded();
  co_await loaded;
  if (!current()) co_return false;

  checkDestinations(*page);
  // Both ids are copied now, because the old entry is still needed after savedConfig has been
  // replaced.
  const std::string entry = page->c.entryServiceId;
  const std::string savedEntry = page->savedEntryServiceId();

  const std::optional<std::string> active = MyVPN::state().activeServiceId;
  const int generation = attempt->intentRevision;
  ConnectionStatus status = ConnectionStatus::disconnected;
  // The status is read only when the active service is the old or the new entry. For another
  // service it stays disconnected, so running is false below and the save leaves that tunnel
  // alone.
  if (active && (*active == savedEntry || *active == entry)) {
    async::Future<ConnectionStatus> reading = tunnelStatus(current);
    status = co_await reading;
  }
  if (!current()) co_return false;
  const VPNProtocolType previousProtocol = MyVPN::state()._selectedProtocol;
  // If the intent revision has moved since the attempt began, somebody has connected or
  // disconnected meanwhile, and this save must not reconnect over that.
  const bool running = generation == MyVPN::state().intentRevision &&
                       (status == ConnectionStatus::connected || status == ConnectionStatus::connecting);

  if (page->otherVpnForApps()) bringAppPresetsUpToDate(*page);
  const json::Json body = saveBody(*page);
  // Compares the serialised body with the one the page started from. An equal body and the same
  // entry mean nothing to send, but the application presets are still stored and a running tunnel
  // is still reconnected.
  const bool unchanged = savedEntry == entry && page->initialJson && body.dump() == *page->initialJson;

  // The first write keeps the configuration on the device even if the request fails. A second
  // write follows the reply, because only then is the new revision known.
  if (page->perDeviceOnly) {
    async::Task<void> writing = writeLocalCopy(page->c);
    co_await writing;
  }
  json::Json reply;
  if (unchanged) {
    // Built in the shape of a backend reply, so the code below reads both cases the same way.
    reply = json::Json{{"data", page->c.toJson()}};
  } else {
    async::Task<json::Json> putting = locationSplitRequest("", *page->editorScope, current, {.body = body});
    reply = co_await putting;
  }
  if (!current()) co_return false;
  auto data = reply.find("data");
  const LocationSplitConfig saved = LocationSplitConfig::fromJson(data != reply.end() ? *data : json::Json());
  // Taken over so that the page's configuration, and the local copy written next, carry the
  // revision the backend gave.
  page->c.revision = saved.revision;
  if (page->perDeviceOnly && !unchanged) {
    async::Task<void> writing = writeLocalCopy(page->c);
    co_await writing;
  }

  async::Future<bool> storing = LocationSplitPageState::appStore().save(page->appPresets);
  co_await storing;
  AppActionEvents::splitRule("apps_saved", {.serviceId = noneWhenEmpty(entry),
                                            .targetType = "apps",
                                            .count = static_cast<int>(appRouteExcludedPackages(page->appPresets).size())});
  if (!current()) co_return false;
  // From here on a failure concerns only the tunnel. The timeout handling in saveLocationSplit
  // reads this flag to choose between a restart and an error, and reconnectAfterSave uses
  // savedConfig to find the entry.
  run->stored = true;
  page->savedConfig = saved;

  // When the entry moves from "101" to "103", the old one gets a requirement without a revision
  // and the new one a requirement with the saved revision. Both are collected in the run, so they
  // are released even when a later step throws.
  if (!unchanged) {
    if (!savedEntry.empty() && savedEntry != saved.entryServiceId) {
      run->releases.push_back(DraxoVPNProtocol::requireSavedRouting(savedEntry, std::nullopt));
    }
    if (!saved.entryServiceId.empty()) {
      run->releases.push_back(DraxoVPNProtocol::requireSavedRouting(saved.entryServiceId, saved.revision));
    }
    AppActionEvents::send("location_split_saved", {{"service_id", page->c.entryServiceId},
                                                   {"others", page->c.others == "direct" ? "direct" : "service"},
                                                   {"rules", static_cast<int>(page->c.rules.size())}});
    if (!current()) co_return false;
    // Old profiles and configurations must not feed the reconnect. The configuration cache is
    // awaited, while the profile invalidation and the refresh of the service list are only
    // started.
    DraxoProfileCache::invalidateAll(current).ignore();
    async::Future<void> clearing = ServiceConfigurationCache::instance().clear(current);
    co_await clearing;
    if (!current()) co_return false;
    ActiveServicesCacheService::instance().requestRefresh().ignore();
    if (!current()) co_return false;
  }

  if (running && active) {
    // With an entry the tunnel moves to it over Draxo, even if the other entry was active. With
    // the split switched off, the active service stays the target and keeps the protocol it had
    // before the save.
    const std::string target = saved.entryServiceId.empty() ? *active : saved.entryServiceId;
    const VPNProtocolType protocol = saved.entryServiceId.empty() ? previousProtocol : VPNProtocolType::korvelDraxo;
    if (!saved.entryServiceId.empty()) MyVPN::state()._selectedProtocol = VPNProtocolType::korvelDraxo;
    // Recorded before the reconnect starts, because the timeout handling and reconnectAfterSave
    // need the target if this reconnect fails.
    page->reconnectServiceId = target;
    page->reconnectProtocol = protocol;
    run->superseded = false;
    // The expected revision ties the reconnect to the intent seen at the start. The callback only
    // notes in the shared run that a newer connect won, which separates that case from a real
    // failure.
    async::Future<bool> reconnecting = MyVPN::reconnectIfActive(
        *active, {.resolveProtocol = [protocol](const ActiveService&) -> std::optional<VPNProtocolType> { return protocol; },
                  .wasActiveBeforeSave = true,
                  .expectedIntentRevision = generation,
                  .onSuperseded = [run] { run->superseded = true; },
                  .replacementServiceId = target,
                  .forceReconnect = true,
                  .userInitiated = true,
                  .configurationApply = attempt});
    const bool back = co_await reconnecting;
    if (!back && run->superseded) {
      // A newer connect took over: the split is stored and that connect carries it.
      if (!originalCurrent()) co_return false;
    } else {
      if (!current()) co_return false;
      // This exception sends saveLocationSplit to the fall-back restart; it is not shown as a save
      // error.
      if (!back) throw SplitRoutesReconnectFailed();
      async::Future<ConnectionStatus> reading = tunnelStatus(current);
      ConnectionStatus now = co_await reading;
      // Connecting is tolerated for a bounded number of polls. After that, any status but
      // connected is treated as a failed reconnect.
      for (int waits = 0; now == ConnectionStatus::connecting && waits < kSplitSaveStatusPolls; ++waits) {
        if (!current()) co_return false;
        async::Future<void> pause = async::delay(kSplitSaveStatusPollInterval);
        co_await pause;
        if (!current()) co_return false;
        async::Future<ConnectionStatus> again = tunnelStatus(current);
        now = co_await again;
      }
      if (!current()) co_return false;
      if (now != ConnectionStatus::connected) throw SplitRoutesReconnectFailed();
    }
  } else if (!current()) {
    co_return false;
  }
  if (page->mounted()) page->popSelf(saved);
  co_return true;
}

}  // namespace

async::Task<void> saveLocationSplit(LocationSplitPageState& state) {
  std::shared_ptr<LocationSplitPageState> page = state.self();
  // The saving flag keeps a second tap from starting another save while one runs.
  if (page->saving || !page->originCurrent()) co_return;

  const int missing = page->missingChoices();
  // Unchosen destinations stop the save before the attempt begins. The error keeps the editor
  // revision and save generation it was raised for, along with its key.
  if (missing > 0) {
    AppActionEvents::splitRule("save_blocked_unchosen",
                               {.serviceId = noneWhenEmpty(page->c.entryServiceId), .count = missing});
    const std::string message = page->text(LocationSplitPageState::kChooseRequiredKey);
    page->rebuild([&] {
      page->showMissing = true;
      page->error = message;
      page->errorKey = LocationSplitPageState::kChooseRequiredKey;
      page->errorRevision = page->editorRevision();
      page->errorGeneration = page->saveGeneration;
    });
    co_return;
  }

  // Each save takes a new number. A test built for an earlier save then fails, because its number
  // no longer matches.
  const int generation = ++page->saveGeneration;
  // The test holds the page weakly, so storing it elsewhere does not keep a closed page alive; a
  // page that is gone counts as not current.
  const std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  const CurrencyTest originalCurrent = [weak, generation] {
    std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak);
    return shown && shown->originCurrent() && shown->saveGeneration == generation;
  };
  const VPNConfigurationApplyAttemptPtr attempt =
      MyVPN::beginOwnedConfigurationApply([originalCurrent]() -> std::optional<bool> { return originalCurrent(); });
  const std::weak_ptr<VPNConfigurationApplyAttempt> weakAttempt = attempt;
  // Stricter than originalCurrent: the attempt must also exist and still be the valid one. Error
  // handling uses the weaker test where the attempt itself may have ended.
  const CurrencyTest current = [originalCurrent, weakAttempt] {
    std::shared_ptr<VPNConfigurationApplyAttempt> held = weakAttempt.lock();
    return originalCurrent() && held && held->isCurrent();
  };

  const std::shared_ptr<SaveRun> run = std::make_shared<SaveRun>();
  // A target left by an earlier save must go, or a timeout in this one could restart the tunnel
  // for it.
  page->reconnectServiceId.reset();
  page->rebuild([&] {
    page->saving = true;
    page->error.reset();
  });

  bool restart = false;
  std::exception_ptr failure;
  try {
    async::Future<bool> ran = attempt->run<bool>([page, attempt, run, current, originalCurrent]() -> async::Future<bool> {
      return saveWork(page, attempt, run, current, originalCurrent).future();
    });
    // The answer is not needed: on success saveWork has closed the page itself, and false means
    // that the save no longer counts.
    co_await ran;
  } catch (...) {
    // The exception is kept and sorted out below, and the restart is only noted in a flag, because
    // a coroutine cannot wait inside a catch block.
    failure = std::current_exception();
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const SplitRoutesReconnectFailed&) {
      restart = current();
    } catch (const async::TimeoutException&) {
      // A timeout is judged by the page, the account and the intent revision, not by the attempt's
      // own currency. Once the split is stored and a target is known, the tunnel is restarted;
      // before that, the user sees a timeout message.
      if (originalCurrent() && attempt->ownsAccount() && attempt->intentRevision == MyVPN::state().intentRevision) {
        if (run->stored && page->reconnectServiceId) {
          restart = true;
        } else {
          const std::string key =
              run->stored ? LocationSplitPageState::kReconnectFailedKey : "request_timeout_please_try_again";
          page->setError(page->text(key), key);
        }
      }
    } catch (const SplitRequestRejected& rejected) {
      if (current()) {
        // Without a code the status number takes its place, so a bare 409 gives the key
        // "location_split_rejected_409".
        const std::string reason = rejected.code() ? *rejected.code() : std::to_string(rejected.status());
        page->setError(splitSaveErrorText(rejected, *page), "location_split_rejected_" + reason);
      }
    } catch (const async::StateError& error) {
      // The message was already translated where it was thrown, so it is shown unchanged under the
      // general failure key.
      if (current()) page->setError(error.message(), LocationSplitPageState::kSaveFailedKey);
    } catch (...) {
      log::info(kTag, "save failed: " + async::describe(failure));
      if (current()) page->setError(page->text(LocationSplitPageState::kSaveFailedKey), LocationSplitPageState::kSaveFailedKey);
    }
  }

  // Runs on every outcome, in the order the requirements were taken, and before the restart so
  // that it does not run with them still held.
  for (const std::function<void()>& release : run->releases) {
    if (release) release();
  }
  attempt->finish();
  // The flag is cleared only while this save's number is still the page's, so an outdated run
  // cannot reset the state of a later one.
  if (page->mounted() && page->saveGeneration == generation) page->rebuild([&] { page->saving = false; });

  // Tested with the page's own checks, since the attempt is finished by now. The restart comes
  // last because a successful one closes the page.
  if (restart && page->saveGeneration == generation && page->originCurrent()) {
    async::Task<bool> restarting = reconnectAfterSave(*page);
    co_await restarting;
  }
}

std::string splitSaveErrorKeyForCode(const std::optional<std::string>& code) {
  // Built once on first use. An unknown or absent code falls through to the general failure text.
  static const std::vector<std::pair<std::string, std::string>> keys = {
      {"split_vpn_not_owned", "location_split_err_vpn_not_owned"},
      {"split_vpn_unavailable", "location_split_err_vpn_unavailable"},
      {"split_vpn_inactive", "location_split_err_vpn_inactive"},
      {"split_vpn_not_ready", "location_split_err_vpn_not_ready"},
      {"split_shared_vpn_overloaded", "location_split_err_shared_overloaded"},
      {"split_exits_limit", "location_split_err_exits_limit"},
      {"split_plan_too_large", "location_split_err_plan_too_large"},
      {"split_others_block", "location_split_err_others_block"},
      {"split_hidden_block_conflict", "location_split_err_hidden_block"},
      {"split_conflict", "location_split_err_conflict"},
      {"split_block_protected", "location_split_block_protected"},
  };
  if (code) {
    for (const auto& [known, key] : keys) {
      if (known == *code) return key;
    }
  }
  return LocationSplitPageState::kSaveFailedKey;
}

std::string splitSaveErrorText(const SplitRequestRejected& rejected, const LocationSplitPageState& page) {
  // This text needs the blocked target, which is cut from the end of the backend's message:
  // "blocked: bank.example" gives "bank.example". The last ": " counts, so an earlier colon does
  // no harm. If no target is found the general text is used, as the translation would have a gap.
  if (rejected.code() == std::optional<std::string>("split_block_protected")) {
    const std::string& message = rejected.message();
    const std::size_t cut = message.rfind(": ");
    const std::string target = cut == std::string::npos ? std::string() : std::string(text::trim(message.substr(cut + 2)));
    if (target.empty()) return page.text(LocationSplitPageState::kSaveFailedKey);
    return translated(page, "location_split_block_protected", {target});
  }
  return page.text(splitSaveErrorKeyForCode(rejected.code()));
}

}  // namespace korvel::app
