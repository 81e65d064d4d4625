// The edits of the location split page's controls: rules added from the preset picker, custom
// presets created, edited and deleted through the custom preset page, missing exits cleared,
// other traffic following the entry and the per-device switch.

#include <algorithm>
#include <any>
#include <memory>
#include <utility>

#include "app/pages/settings/custom_preset/custom_preset_page.h"
#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/pages/settings/location_split/view/location_split_view.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/split_exits/local_split_storage.h"
#include "app/services/split_exits/split_missing_exits.h"
#include "app/services/split_exits/split_missing_exits_watch.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/split_pickers/split_preset_picker.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// The owner the device's split keys are scoped to.
std::string splitStorageOwner() { return MyAPI::_accessTokenOwner(MyAPI::accessToken); }

// A rule counts even while its destination is empty, so a preset just added is not offered a
// second time.
bool presetInUse(const LocationSplitConfig& config, const std::string& id) {
  return std::any_of(config.rules.begin(), config.rules.end(), [&id](const TrafficRule& rule) { return rule.presetId == id; });
}

// Replaces the device's copy of the configuration; a failed write leaves the old copy.
async::Task<> writeLocalCopy(LocationSplitConfig config) {
  try {
    async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await opening;
    const std::string owner = splitStorageOwner();
    async::Future<void> writing = writeLocalLocationSplitConfig(prefs, config, owner);
    co_await writing;
  } catch (...) {
    // The next save or switch writes it again.
  }
}

}  // namespace

// Looks at the rules alone; the value of others and the destinations of application presets do not
// count.
bool hasBlockRule(const LocationSplitPageState& page) {
  return std::any_of(page.c.rules.begin(), page.c.rules.end(),
                     [](const TrafficRule& rule) { return rule.destination == "block"; });
}

// Computed anew from the present configuration, services and application presets on each call, so
// the answer changes as soon as a destination is cleared.
std::set<std::string> missingDestinations(const LocationSplitPageState& page) {
  const std::vector<std::string> missing = splitMissingDestinations(page.c, page.services(), page.appPresets);
  return {missing.begin(), missing.end()};
}

void chooseInsteadOfMissing(LocationSplitPageState& page) {
  // Taken once before the edits, because clearing destinations would shrink the result while the
  // loops still need it.
  const std::set<std::string> missing = missingDestinations(page);
  if (missing.empty()) return;
  page.rebuild([&] {
    for (TrafficRule& rule : page.c.rules) {
      // The rule stays and goes back to unchosen. With 999 missing, a rule to 999 becomes empty
      // and a rule to 101 is left alone.
      if (missing.contains(rule.destination)) rule.destination.clear();
    }
    if (missing.contains(page.c.others)) page.c.others.clear();
    for (AppRoutePreset& preset : page.appPresets) {
      if (missing.contains(preset.destination())) {
        // The preset is built again with the same id, name, packages and labels; the empty
        // destination is the one difference.
        preset = AppRoutePreset(preset.id(), preset.name(), preset.packages(), "", preset.labels());
      }
    }
  });
  const std::string& entry = page.c.entryServiceId;
  // The count is of distinct destinations, not of cleared rules: two rules and others all naming
  // 999 give 1.
  AppActionEvents::splitRule("missing_exit_choose",
                             {.serviceId = entry.empty() ? std::nullopt : std::optional<std::string>(entry),
                              .count = static_cast<int>(missing.size())});
}

// Expects the new entry already in page.c, so the caller must pass a copy of the old one. It
// changes page.c without a rebuild, which is left to the caller.
void followEntry(LocationSplitPageState& page, const std::string& previousEntry) {
  const std::string& entry = page.c.entryServiceId;
  if (entry.empty() || page.othersExplicit) return;
  // When the split was off, others follows from "direct". On a change of entry from 101 to 103,
  // others follows if it was 101, while a separate exit such as 104 stays.
  const bool follow = previousEntry.empty() ? page.c.others == "direct" : page.c.others == previousEntry;
  if (follow) page.c.others = entry;
}

async::Task<> addRule(LocationSplitPageState& page) {
  // Keeps the state alive while the picker is open; after the wait the mounted check tells whether
  // the page is still there to change.
  const std::shared_ptr<LocationSplitPageState> self = page.self();
  std::vector<TrafficPreset> offered;
  for (TrafficPreset& preset : self->presets()) {
    if (!presetInUse(self->c, preset.id)) offered.push_back(std::move(preset));
  }
  async::Future<std::optional<std::string>> picking = pickSplitPreset(self->context(), std::move(offered));
  const std::optional<std::string> picked = co_await picking;
  if (!picked || !self->mounted()) co_return;
  // The new rule goes last with an empty destination, which counts as a missing choice until one
  // is picked.
  self->rebuild([&] { self->c.rules.push_back(TrafficRule{.destination = "", .presetId = *picked}); });
}

// Without a preset this creates one; with a preset it edits or deletes that one. All changes are
// made after the editor has closed.
async::Task<> editCustomPreset(LocationSplitPageState& page, std::optional<TrafficPreset> preset) {
  const std::shared_ptr<LocationSplitPageState> self = page.self();
  // Shared between this coroutine and the callback given to the editor. The callback just records
  // the wish, and the deletion runs once the editor has returned.
  const std::shared_ptr<bool> deleteRequested = std::make_shared<bool>(false);
  std::function<void()> onDelete;
  if (preset) onDelete = [deleteRequested] { *deleteRequested = true; };
  async::Future<std::optional<TrafficPreset>> editing = MyNavigator::pushToRight<TrafficPreset>(
      self->context(), CustomPresetPage::kRouteName,
      CustomPresetPage::create({.preset = preset, .onDelete = std::move(onDelete)}));
  const std::optional<TrafficPreset> result = co_await editing;
  if (!self->mounted()) co_return;
  // Checked before the result, since an editor closed by a deletion need not return a preset.
  if (*deleteRequested && preset) {
    deleteCustomPreset(*self, preset->id);
    co_return;
  }
  if (!result) co_return;
  if (!preset) {
    self->rebuild([&] {
      self->c.presets.push_back(*result);
      // A new preset gets its rule at once, again with no destination chosen.
      self->c.rules.push_back(TrafficRule{.destination = "", .presetId = result->id});
    });
    co_return;
  }
  // Searched by id after the wait, because the list may have changed while the editor was open. If
  // the preset is gone, the edit is dropped. No wait may come between this search and the rebuild,
  // or the iterator could go stale.
  auto edited = std::find_if(self->c.presets.begin(), self->c.presets.end(),
                             [&preset](const TrafficPreset& p) { return p.id == preset->id; });
  if (edited == self->c.presets.end()) co_return;
  self->rebuild([&] {
    *edited = *result;
    // The page edits a preset under its id.
    edited->id = preset->id;
  });
}

void deleteCustomPreset(LocationSplitPageState& page, const std::string& presetId) {
  // During a save, or once the origin is no longer current, nothing is deleted, here or in the
  // caches.
  if (page.saving || !page.originCurrent()) return;
  page.rebuild([&] {
    std::erase_if(page.c.presets, [&presetId](const TrafficPreset& preset) { return preset.id == presetId; });
    // Removed together with the preset, so no rule is left naming an id that has gone.
    std::erase_if(page.c.rules, [&presetId](const TrafficRule& rule) { return rule.presetId == presetId; });
  });
  SplitMissingExitsWatch::instance().adoptConfig(page.c);
  if (page.perDeviceOnly) {
    // Not awaited: the task takes the configuration by value and handles its own failures, so it
    // does not depend on the page.
    writeLocalCopy(page.c).ignore();
  }
  // The routing cached for the old presets is stale now.
  ServiceConfigurationCache::instance().clear().ignore();
  DraxoProfileCache::invalidateAll().ignore();
}

async::Task<> togglePerDeviceOnly(LocationSplitPageState& page, bool on) {
  const std::shared_ptr<LocationSplitPageState> self = page.self();
  // Read once before the first wait, so the flag and the copy are stored under the same owner even
  // if the access token changes meanwhile.
  const std::string owner = splitStorageOwner();
  try {
    async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await opening;
    async::Future<void> storingFlag = setSplitTunnelPerDeviceOnly(prefs, on, owner);
    co_await storingFlag;
    if (on) {
      // Stores what the page shows now, including edits not yet saved.
      async::Future<void> writing = writeLocalLocationSplitConfig(prefs, self->c, owner);
      co_await writing;
    }
  } catch (...) {
    // The switch stays as it was.
    co_return;
  }
  // The preferences are written by now, so a closed page skips just the update of its own state.
  if (!self->mounted()) co_return;
  if (on) {
    self->rebuild([&] { self->perDeviceOnly = true; });
    co_return;
  }
  self->rebuild([&] {
    self->perDeviceOnly = false;
    // The page returns to the configuration as received, and the device's own edits leave the
    // screen.
    self->adoptConfig(self->syncedConfig);
    // As at opening: a split switched on for the first time starts with other traffic
    // unchosen.
    if (self->savedEntryServiceId().empty() && self->c.others == "direct") self->c.others.clear();
    // The marks belonged to the configuration that was just replaced.
    self->showMissing = false;
  });
}

}  // namespace korvel::app
