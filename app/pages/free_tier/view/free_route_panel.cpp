// The free page's route panel: the exit abroad, the entry at home with the Russian entry
// cities, and the split of chosen sites through the entry.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/free_tier/cards/free_problem_card.h"
#include "app/models/service_entry_cities.h"
#include "app/pages/free_tier/connect/free_vpn_connect.h"
#include "app/pages/free_tier/connect/free_vpn_upgrade.h"
#include "app/pages/free_tier/route/free_route_edits.h"
#include "app/pages/free_tier/view/free_vpn_view.h"
#include "app/pages/free_tier/view/free_vpn_view_parts.h"
#include "app/widgets/free_location_selector/free_location_selector.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/dropdown_button.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using free_view::act;
using free_view::edit;
using free_view::text;

namespace {

using Texts = toolkit::l10n::Localizations;

// The route's city ids as JSON text, such as [11,21] for an entry 11 and an exit 21. It goes into
// a widget key, so two different routes never share one.
std::string routeText(const std::vector<std::int64_t>& route) {
  json::Json ids = route;
  return ids.dump();
}

// A split rule comes in two shapes: one names a preset through a string "preset_id", the other
// lists "domains". The type checks come before the read, so a rule of another shape yields
// nullopt, which callers take as "not a preset rule", and is never read as a string it does not
// hold.
std::optional<std::string> presetIdOf(const json::Json& rule) {
  if (!rule.is_object() || !rule.contains("preset_id") || !rule["preset_id"].is_string()) return std::nullopt;
  return rule["preset_id"].get<std::string>();
}

// The result points into page.countryPresets, so use it at once: a change to that list can leave
// it dangling. It is null when the page has no preset with this id, which can happen for a rule
// whose preset is not in the list.
const TrafficPreset* presetOf(const FreeVpnPageState& page, const std::string& id) {
  for (const TrafficPreset& preset : page.countryPresets) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

// Every location's flag by city id.
std::vector<std::pair<std::int64_t, std::string>> flagsOf(const FreeVpnPageState& page) {
  std::vector<std::pair<std::int64_t, std::string>> flags;
  // Unavailable locations are included as well, unlike in the selectors' items, so the flag list
  // can be longer than the list of choices.
  for (const FreeVpnLocation& location : page.locations) flags.emplace_back(location.cityId, location.countryCode);
  return flags;
}

// Wraps a route edit as a selector callback. The callback holds the state weakly, because a widget
// may keep it after the page is gone: a dead or unmounted state makes the call a no-op. The edit
// runs inside update, so the state is changed and the page told of it in one step.
std::function<void(const std::int64_t&)> onCity(FreeVpnPageState& page,
                                                 std::function<void(FreeVpnPageState&, std::int64_t)> change) {
  std::weak_ptr<FreeVpnPageState> weak = page.self();
  return [weak, change = std::move(change)](const std::int64_t& id) {
    std::shared_ptr<FreeVpnPageState> alive = weak.lock();
    if (alive && alive->mounted()) alive->update([&] { change(*alive, id); });
  };
}

// The text on a rule's chip. A preset rule shows the preset's localized name, or its bare id when
// the page does not hold that preset. A domain rule shows its domains joined, so ["bund.de",
// "elster.de"] reads "bund.de, elster.de"; entries that are not strings are skipped, and a rule
// with neither shape gives an empty label.
std::string ruleLabel(const FreeVpnPageState& page, const json::Json& rule, const std::string& language) {
  if (const std::optional<std::string> id = presetIdOf(rule)) {
    const TrafficPreset* preset = presetOf(page, *id);
    return preset ? preset->localizedName(language) : *id;
  }
  std::string joined;
  if (rule.is_object() && rule.contains("domains") && rule["domains"].is_array()) {
    for (const json::Json& domain : rule["domains"]) {
      if (!domain.is_string()) continue;
      if (!joined.empty()) joined += ", ";
      joined += domain.get<std::string>();
    }
  }
  return joined;
}

// The key joins the route and the home country, for example "exit:[11,21]DE". Any change to either
// gives the selector a new identity, so it does not carry over a selection made for the previous
// route.
ui::WidgetPtr exitSelector(FreeVpnPageState& page, const Texts& texts) {
  const std::string home = page.domesticPolicy ? page.domesticPolicy->countryCode : std::string();
  FreeLocationSelectorProps<std::int64_t> selector{.key = freeKey("exit:" + routeText(page.routeCityIds) + home),
                                                   .fieldLabel = texts.tr("free_exit_label"),
                                                   .flagCodes = flagsOf(page)};
  for (const FreeVpnLocation& exit : page._exits()) selector.items.push_back({exit.cityId, exit.label});
  // The exit is the last city of the route, both in a pair such as [11,21] and in a single-city
  // route such as [21]. While the exit is not valid the value stays unset, and freeRouteChildren
  // shows the warning below the selector.
  if (page.validExit()) selector.value = page.routeCityIds.back();
  // The handler stays empty while an operation runs or no domestic policy is chosen, so the route
  // cannot change under a running connect. The other controls of this panel follow the same
  // pattern with their own conditions.
  if (!page.busy && page.domesticPolicy) {
    selector.onChanged = onCity(page, [](FreeVpnPageState& p, std::int64_t id) { chooseExit(p, id); });
  }
  return FreeLocationSelector<std::int64_t>::create(std::move(selector));
}

// Whether the route has an entry is not a flag of its own: entryCityId 0 means a direct route and
// any other value means an entry, so the switch is derived from it. Switching needs at least one
// exit to be on offer, besides a policy and an idle page.
ui::WidgetPtr entrySwitch(FreeVpnPageState& page, const Texts& texts) {
  const bool enabled = !page.busy && page.domesticPolicy && !page._exits().empty();
  std::function<void(bool)> onChanged;
  if (enabled) {
    std::weak_ptr<FreeVpnPageState> weak = page.self();
    onChanged = [weak](bool on) {
      std::shared_ptr<FreeVpnPageState> alive = weak.lock();
      if (alive && alive->mounted()) alive->update([&] { setEntryEnabled(*alive, on); });
    };
  }
  return ui::Row::create(
      {.children = {ui::Expanded::create(
                        {.child = ui::Column::create(
                             {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                              .children = {text(texts.tr("free_entry_title"), 15, KorvelPalette::white, ui::FontWeight::w600),
                                           text(texts.tr("free_entry_text"), 13, KorvelPalette::muted)}})}),
                    ui::Switch::create({.key = freeKey("free-entry-switch"),
                                        .value = page.entryCityId != 0,
                                        .onChanged = std::move(onChanged)})}});
}

// One chip for each mode in kRuEntryModes, with the mode as part of the key. The chip matching
// page.ruEntryCityMode is drawn selected, so the selection follows the state and not the last tap.
ui::WidgetPtr ruEntryPicker(FreeVpnPageState& page, const Texts& texts) {
  ui::WidgetList chips;
  for (const std::string& mode : FreeVpnPageState::kRuEntryModes) {
    ui::ChoiceChipProps chip{.key = freeKey("free-entry-city-chip-" + mode),
                             .label = text(texts.tr(entryCityLabelKey(mode)), 13, KorvelPalette::white),
                             .selected = page.ruEntryCityMode == mode,
                             .showCheckmark = false};
    if (!page.busy && page.domesticPolicy) {
      std::weak_ptr<FreeVpnPageState> weak = page.self();
      // The flag passed in is ignored: the mode captured by value says what was chosen, so
      // choosing the selected chip again simply asks for the same mode.
      chip.onSelected = [weak, mode](bool) {
        std::shared_ptr<FreeVpnPageState> alive = weak.lock();
        if (!alive || !alive->mounted()) return;
        // This is a task and not a plain edit, so it does not run inside update like the other
        // handlers. It gets the shared pointer in place of a reference, and nobody waits for it
        // here.
        toolkit::async::Task<void> choosing = selectRuEntryCityMode(alive, mode);
        (void)choosing;
      };
    }
    chips.push_back(ui::ChoiceChip::create(std::move(chip)));
  }
  return ui::Column::create(
      {.key = freeKey("free-entry-city-picker"),
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {text(texts.tr("entry_city_label"), 13, KorvelPalette::muted), ui::SizedBox::create({.height = 6}),
                    ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})}});
}

// Offers "direct" first, under id 0, which is the same value that marks a route without an entry,
// and then the possible entry cities. The key holds the current entry, so a change made elsewhere,
// such as by the switch, gives the selector a new identity.
ui::WidgetPtr entrySelector(FreeVpnPageState& page, const Texts& texts) {
  // With an empty route there is no exit to leave out: an empty optional equals no city id, so the
  // filter below then drops only unavailable locations.
  const std::optional<std::int64_t> exit =
      page.routeCityIds.empty() ? std::nullopt : std::optional<std::int64_t>(page.routeCityIds.back());
  FreeLocationSelectorProps<std::int64_t> selector{.key = freeKey("entry:" + std::to_string(page.entryCityId)),
                                                   .value = page.entryCityId,
                                                   .fieldLabel = texts.tr("free_entry_label"),
                                                   .flagCodes = flagsOf(page)};
  selector.items.push_back({0, texts.tr("free_entry_direct")});
  for (const FreeVpnLocation& location : page.locations) {
    // A city cannot be both ends of the route. With the route [11,21], city 21 is left out and 11
    // stays on offer.
    if (location.available && location.cityId != exit) selector.items.push_back({location.cityId, location.label});
  }
  if (!page.busy && page.domesticPolicy) {
    selector.onChanged = onCity(page, [](FreeVpnPageState& p, std::int64_t id) { chooseEntry(p, id); });
  }
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = {text(texts.tr("free_entry_label"), 13, KorvelPalette::muted),
                                          FreeLocationSelector<std::int64_t>::create(std::move(selector))}});
}

ui::WidgetPtr splitCheckbox(FreeVpnPageState& page, const Texts& texts) {
  // Splitting sends chosen sites through the entry, so it needs a route of two cities. Without a
  // pair the box is drawn unchecked and has no handler, but page.splitEnabled is left as it is
  // here; code that reads the flag must check the route's size too, as freeRouteChildren does.
  const bool pair = page.routeCityIds.size() == 2;
  std::function<void(bool)> onChanged;
  if (!page.busy && pair) {
    std::weak_ptr<FreeVpnPageState> weak = page.self();
    onChanged = [weak](bool checked) {
      std::shared_ptr<FreeVpnPageState> alive = weak.lock();
      if (alive && alive->mounted()) alive->update([&] { setSplitChecked(*alive, checked); });
    };
  }
  return ui::Row::create(
      {.children = {ui::Checkbox::create({.key = freeKey("free-split-checkbox"),
                                          .value = page.splitEnabled && pair,
                                          .onChanged = std::move(onChanged)}),
                    ui::SizedBox::create({.width = 8}),
                    ui::Expanded::create({.child = text(texts.tr("free_split_title"), 15, KorvelPalette::white,
                                                        ui::FontWeight::w600)})}});
}

// The controls under the checked split box, from top to bottom: the preset dropdown if the page
// has presets, the explanation with the speed limit, the chips of the rules chosen so far, and the
// field for the user's own domains. The caller must have checked that the split is on and the
// route is a pair.
ui::WidgetList splitParts(FreeVpnPageState& page, const Texts& texts) {
  ui::WidgetList parts;
  const std::string language = texts.languageCode();
  const std::string home = page.domesticPolicy ? page.domesticPolicy->countryCode : std::string();
  if (!page.countryPresets.empty()) {
    // These two lists run in parallel: items[i] is the label of ids[i], so a preset must be
    // skipped in both or in neither. The dropdown reports only an index. With home DE, presets for
    // DE, RU and FR and a rule for RU, only FR remains, and index 0 means "country:FR".
    std::vector<std::string> ids;
    std::vector<ui::DropdownMenuItem> items;
    for (const TrafficPreset& preset : page.countryPresets) {
      // The home country's sites go direct anyway, so its preset is not offered for the split.
      if (preset.id == "country:" + home) continue;
      const bool used = std::any_of(page.splitRules.begin(), page.splitRules.end(),
                                    [&](const json::Json& rule) { return presetIdOf(rule) == preset.id; });
      if (used) continue;
      ids.push_back(preset.id);
      items.push_back({.label = preset.localizedName(language)});
    }
    std::function<void(int)> onChanged;
    if (!page.busy) {
      std::weak_ptr<FreeVpnPageState> weak = page.self();
      // The ids are captured by value, so the index is read against the list this dropdown was
      // built with, even if the page's presets or rules have changed since.
      onChanged = [weak, ids](int index) {
        std::shared_ptr<FreeVpnPageState> alive = weak.lock();
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned one.
        if (!alive || !alive->mounted() || index < 0 || static_cast<std::size_t>(index) >= ids.size()) return;
        alive->update([&] { addPresetRule(*alive, ids[static_cast<std::size_t>(index)]); });
      };
    }
    // All rules go into the dropdown's key. Adding or removing a rule shifts the items, and under
    // the old key a remembered index could point at another preset.
    json::Json rules = json::Json::array();
    for (const json::Json& rule : page.splitRules) rules.push_back(rule);
    parts.push_back(text(texts.tr("free_split_presets"), 13, KorvelPalette::muted));
    parts.push_back(ui::DropdownButton::create({.key = freeKey("free-country-resources:" + rules.dump()),
                                                .items = std::move(items),
                                                .onChanged = std::move(onChanged),
                                                .hint = texts.tr("free_split_presets")}));
  }
  // The rate falls back to 0 when the capabilities or their limits are absent.
  const std::int64_t rate = page.capabilities && page.capabilities->limits ? page.capabilities->limits->rateMbps : 0;
  parts.push_back(text(texts.tr("free_split_text", {{"rate", std::to_string(rate)}}), 13, KorvelPalette::muted));
  // The dropdown never offers the home preset, but a rule for it can still be in the list, for
  // instance one added while another country was home. The note then says that direct access has
  // priority. The test for an empty home keeps a missing policy from matching an id of just
  // "country:".
  const bool homePreset = std::any_of(page.splitRules.begin(), page.splitRules.end(), [&](const json::Json& rule) {
    return !home.empty() && presetIdOf(rule) == "country:" + home;
  });
  if (homePreset) parts.push_back(text(texts.tr("free_split_direct_priority"), 12, KorvelPalette::caption));
  ui::WidgetList chips;
  for (std::size_t i = 0; i < page.splitRules.size(); ++i) {
    std::function<void()> remove;
    // Rules have no id of their own, so a chip removes by position. The index is captured by value
    // because the loop variable moves on.
    if (!page.busy) remove = edit(page, [i](FreeVpnPageState& p) { removeSplitRule(p, i); });
    chips.push_back(ui::Container::create(
        {.key = freeKey("free-split-rule-" + std::to_string(i)),
         .padding = ui::EdgeInsets::fromLTRB(12, 2, 2, 2),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .border = ui::Border::all({.color = KorvelPalette::mutedBlue, .width = 1}),
                                         .borderRadius = ui::BorderRadius::circular(16)},
         .child = ui::Row::create(
             {.mainAxisSize = ui::MainAxisSize::min,
              .children = {text(ruleLabel(page, page.splitRules[i], language), 13, KorvelPalette::white),
                           ui::IconButton::create({.key = freeKey("free-split-rule-remove-" + std::to_string(i)),
                                                   .icon = ui::Icons::close,
                                                   .onPressed = std::move(remove),
                                                   .iconSize = 16,
                                                   .size = 32,
                                                   .color = KorvelPalette::muted})}})}));
  }
  if (!chips.empty()) parts.push_back(ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
  // The typed text lives in domainsController, so the change handler has no state to write. It
  // runs an empty edit only to have the page built again, because the main button's label and
  // enabled state are computed from the settings at build time.
  parts.push_back(ui::TextField::create({.key = freeKey(kFreeDomainsKey),
                                         .controller = page.domainsController,
                                         .decoration = {.labelText = texts.tr("free_split_domains"),
                                                        .hintText = std::string("example.com")},
                                         .minLines = 3,
                                         .maxLines = 6,
                                         .readOnly = page.busy,
                                         .autocorrect = false,
                                         .enableSuggestions = false,
                                         .onChanged = [redraw = edit(page, [](FreeVpnPageState&) {})](
                                                          const std::string&) { redraw(); }}));
  return parts;
}

}  // namespace

// Assembles the panel from top to bottom: exit, entry, split. The parts depend on each other
// through the state: the entry controls appear only with an entry city set, and the split controls
// only with the split on and a pair of cities. The result is never empty, as the title and text
// come first.
ui::WidgetList freeRouteChildren(FreeVpnPageState& page, ui::BuildContext& context) {
  const Texts& texts = ui::Localizations::of(context);
  ui::WidgetList children{text(texts.tr("free_route_title"), 17, KorvelPalette::white, ui::FontWeight::w700),
                          text(texts.tr("free_route_text"), 13, KorvelPalette::muted)};
  const bool noSeats = page._noSeats();
  if (noSeats) {
    // The error is made on the spot from the page's seat check and is not read from page.problem,
    // so this card can show before any connect has been tried.
    children.push_back(FreeProblemCard::create({.key = freeKey("free-no-seats"),
                                                .message = texts.tr("free_error_free_no_seats"),
                                                .error = FreeVpnError{.reason = "free_no_seats"},
                                                .onShared = act(page, [](FreeVpnPageState& p) {
                                                  upgrade(p, true, "no_seats_shared");
                                                })}));
  }
  children.push_back(text(texts.tr("free_exit_label"), 13, KorvelPalette::muted));
  children.push_back(exitSelector(page, texts));
  // An empty route is a choice not made yet, not a wrong one, so it gets no warning. Without free
  // seats the card above already gives the reason, and a second message would only confuse.
  if (!page.routeCityIds.empty() && !page.validExit() && !noSeats) {
    children.push_back(text(texts.tr("free_exit_invalid"), 13, KorvelPalette::warning, ui::FontWeight::w500,
                            "free-exit-invalid"));
  }
  children.push_back(entrySwitch(page, texts));
  const std::string home = page.domesticPolicy ? page.domesticPolicy->countryCode : std::string();
  if (page.entryCityId != 0) {
    const bool homeLocation = std::any_of(page.locations.begin(), page.locations.end(), [&](const FreeVpnLocation& l) {
      return l.available && l.countryCode == home;
    });
    // Tells the user that no available location lies in the home country. With home "DE" and only
    // a disabled DE location the note appears, since the check above counts available ones alone.
    // The selector below still offers entries elsewhere.
    if (!home.empty() && !homeLocation) {
      children.push_back(text(texts.tr("free_entry_none_home"), 13, KorvelPalette::caption));
    }
    if (home == "RU") children.push_back(ruEntryPicker(page, texts));
    children.push_back(entrySelector(page, texts));
    // Unlike the check for the home country, this one also accepts unavailable locations: the note
    // is only for an entry id that the page's location list does not hold at all.
    const bool known = std::any_of(page.locations.begin(), page.locations.end(),
                                   [&](const FreeVpnLocation& l) { return l.cityId == page.entryCityId; });
    if (!known) children.push_back(text(texts.tr("free_entry_any"), 13, KorvelPalette::caption));
  }
  children.push_back(splitCheckbox(page, texts));
  // The size is tested again because splitEnabled can stay set after the route has shrunk to one
  // city.
  if (page.splitEnabled && page.routeCityIds.size() == 2) {
    for (ui::WidgetPtr& part : splitParts(page, texts)) children.push_back(std::move(part));
  }
  return children;
}

}  // namespace korvel::app
