/*
 * Builds the app part of the split page and applies its edits to the page state. _appPresetCards()
 * lays out the hero card, the two mode cards and one card per preset, whose callbacks find the
 * page again through a weak pointer and do nothing once it is gone. No field records the mode: it
 * is worked out from the preset destinations and c.others at each build, so a change to either can
 * move the tick. Edits to the presets, c.others and othersExplicit are made inside page.rebuild().
 * While the page saves, the cards are built without their actions.
 */
#include "app/pages/settings/location_split/app_routing/application_routing_section.h"

#include <chrono>
#include <map>
#include <utility>

#include "app/pages/settings/app_route_preset_editor/app_route_preset_card.h"
#include "app/pages/settings/app_route_preset_editor/app_route_preset_editor_page.h"
#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/split_pickers/split_destination_field.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

constexpr auto kModeCardAnimation = std::chrono::milliseconds(160);

ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

bool isServiceId(const std::string& text) { return AppRoutePreset::isServiceId(text); }

// Gives null for text that is not a service id and for an id the account does not own, and skips
// null list entries. The pointer belongs to the list's shared_ptr, so the caller must keep the
// list alive while using it.
const ActiveService* ownedService(const ActiveServiceList& owned, const std::string& id) {
  if (!isServiceId(id)) return nullptr;
  for (const ActiveServicePtr& service : owned) {
    if (service && service->id() == id) return service.get();
  }
  return nullptr;
}

bool isRussian(const ActiveService& service) {
  // Either sign is enough: the service's own auto-pair mark, or a flag that reads "ru" once
  // trimmed and lowered, so " RU " counts too.
  return service.isRuAutoPairEntry() || text::asciiLower(text::trim(service.flag())) == "ru";
}

// The exit that programs of the allowlist mode leave through, other than the entry E.
std::optional<std::string> otherExitFor(const LocationSplitPageState& page, const ActiveServiceList& owned,
                                        const ActiveService& entry) {
  // Candidates are tried from the most specific to the vaguest: the entry's paired exit, the exit
  // for other traffic, the first rule with a usable destination, then the fallback for a Russian
  // entry. Each must be owned and differ from the entry. With entry "7", no pair, others "direct"
  // and rules to "7" and "9", the result is "9".
  const std::string& entryId = entry.id();
  if (entry.pairedExitServiceId()) {
    // The pair is stored as a number while services are looked up by text, hence the conversion
    // before comparing.
    const std::string paired = std::to_string(*entry.pairedExitServiceId());
    if (paired != entryId && ownedService(owned, paired)) return paired;
  }
  if (page.c.others != entryId && ownedService(owned, page.c.others)) return page.c.others;
  for (const TrafficRule& rule : page.c.rules) {
    if (rule.destination != entryId && ownedService(owned, rule.destination)) return rule.destination;
  }
  // Picks an exit by elimination, and just when there is one possible answer. An entry "4" with
  // one owned non-Russian service "7" gives "7"; with "7" and "9" the count is 2 and the function
  // gives up, leaving the caller to use the entry.
  if (isRussian(entry)) {
    const ActiveService* single = nullptr;
    int count = 0;
    for (const ActiveServicePtr& service : owned) {
      if (!service || service->id() == entryId || isRussian(*service)) continue;
      single = service.get();
      ++count;
    }
    // single holds the last match seen, so it means something only at a count of exactly one; at
    // zero it is still null.
    if (count == 1) return single->id();
  }
  return std::nullopt;
}

std::string nowMicros() {
  // Prefers the running executor's clock, so code that runs under a substitute clock gets ids from
  // that clock; without an executor the system clock serves.
  const async::Executor* executor = async::Executor::current();
  const time::WallTime now = executor ? executor->clock().wallNow() : time::WallTime(std::chrono::system_clock::now());
  return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count());
}

std::optional<std::string> entryOf(const LocationSplitPageState& page) {
  // An empty id means no entry is chosen; it becomes nullopt so that events carry no service
  // instead of an empty one.
  return page.c.entryServiceId.empty() ? std::nullopt : std::optional<std::string>(page.c.entryServiceId);
}

// Other traffic follows the bypass mode: to the default VPN destination when there is one.
void othersToDefaultVpn(LocationSplitPageState& page) {
  // An empty destination means there is no VPN to fall back on, and c.others stays as it is. If
  // c.others already has the value, othersExplicit keeps its old state too. Call it inside
  // page.rebuild(), as both callers do, because it changes the page without asking for a redraw.
  const std::string destination = page.defaultVpnOthersDestination();
  if (!destination.empty() && destination != page.c.others) {
    page.c.others = destination;
    page.othersExplicit = true;
  }
}

// The action while the page does not save; none while it does.
std::function<void()> unlessSaving(const LocationSplitPageState& page, std::function<void()> action) {
  // page.saving is read while the cards are built, not at the tap, so the page must rebuild when
  // saving starts or ends. An empty function is how a control learns that it is off.
  return page.saving ? std::function<void()>() : std::move(action);
}

ui::WidgetPtr heroCard(LocationSplitPageState& page, const toolkit::l10n::Localizations& texts,
                       const std::weak_ptr<ui::StateBase>& weak) {
  // Made before the card because it is moved into the row below as its last child.
  ui::WidgetPtr button = ui::FilledButton::create(
      {.key = keyed(kSplitAppHeroChooseKey),
       .onPressed = unlessSaving(page, [weak] {
         // The closure holds the weak pointer and not the page reference it was built with, since
         // a tap can arrive after the page has gone.
         if (auto state = LocationSplitPageState::mountedPage(weak)) editApps(*state).ignore();
       }),
       .style = {.backgroundColor = KorvelPalette::accentFace, .foregroundColor = KorvelPalette::white, .cornerRadius = 20},
       .child = ui::Text::create({.data = texts.tr("split_app_hero_cta"),
                                  .style = style(KorvelPalette::white, 14, ui::FontWeight::w700),
                                  .maxLines = 1,
                                  .overflow = ui::TextOverflow::ellipsis})});
  ui::WidgetPtr card = ui::Container::create(
      {.key = keyed(kSplitAppHeroCardKey),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                       .border = ui::Border::all({.color = SettingsColors::outline}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = ui::Row::create(
           {.children = {ui::Container::create(
                             {.decoration = ui::BoxDecoration{.color = SettingsColors::badgeFill,
                                                              .borderRadius = ui::BorderRadius::circular(12)},
                              .width = 40,
                              .height = 40,
                              .child = ui::Center::create({.child = ui::Icon::create(
                                                               {.icon = AppIcons::apps, .size = 22, .color = SettingsColors::blue})})}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::Text::create({.data = texts.tr("split_app_hero_title"),
                                                                          .style = style(KorvelPalette::white, 15, ui::FontWeight::w700)})}),
                         ui::SizedBox::create({.width = 8}),
                         std::move(button)}})});
  ui::WidgetPtr note = ui::Padding::create(
      {.padding = ui::EdgeInsetsDirectional::only({.start = 4, .top = 8, .end = 4}),
       .child = ui::Text::create({.key = keyed(kAppRoutesNoteKey),
                                  .data = texts.tr("app_routes_note_windows"),
                                  .style = style(KorvelPalette::muted, 12)})});
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = {std::move(card), std::move(note)}});
}

// The destination field of one preset.
ui::WidgetPtr presetDestinationField(LocationSplitPageState& page, const AppRoutePreset& preset,
                                     const std::weak_ptr<ui::StateBase>& weak) {
  // "vpn" stands for whatever the entry is and names no service. With entry "12" the field shows
  // "12" as its value. Without an entry there is no such row, so an extra "vpn" row is added
  // below; otherwise the field's value would match none of its choices.
  const bool throughEntry = preset.destination() == "vpn";
  const std::optional<std::string> current =
      throughEntry ? std::nullopt : std::optional<std::string>(preset.destination());
  SplitDestinationList rows = page.destinations(current, {.apps = true});
  if (throughEntry && page.c.entryServiceId.empty()) {
    rows.push_back(SplitDestination{.value = "vpn",
                                    .label = page.text("app_routes_vpn"),
                                    .icon = AppIcons::globe,
                                    .enabled = true,
                                    .hint = page.text("app_routes_vpn_hint")});
  }
  // Copied because the callbacks outlive the preset reference; they look the preset up by id when
  // they run.
  const std::string presetId = preset.id();
  return SplitDestinationField::create(
      {.key = keyed(std::string(kAppPresetDestinationKeyPrefix) + presetId),
       .choices = std::move(rows),
       .value = throughEntry && !page.c.entryServiceId.empty() ? page.c.entryServiceId : preset.destination(),
       .enabled = !page.saving,
       .onChanged = [weak, presetId](const std::string& value) {
         if (auto state = LocationSplitPageState::mountedPage(weak)) chooseAppPresetDestination(*state, presetId, value);
       },
       .onOpenSettings = [weak](const ActiveServicePtr& service) {
         if (auto state = LocationSplitPageState::mountedPage(weak)) state->openServiceSettings(service).ignore();
       },
       .settingsServiceId = page.settingsServiceId(),
       .notChosen = preset.destination().empty(),
       .highlight = page.showMissing});
}

// Builds a new preset with the old id, name, packages, labels and selected mode. A property added
// to AppRoutePreset must be passed on here as well, or switching the destination will lose it.
AppRoutePreset withDestination(const AppRoutePreset& preset, std::string destination) {
  return AppRoutePreset(preset.id(), preset.name(), preset.packages(), std::move(destination), preset.labels(),
                        preset.selectedMode());
}

}  // namespace

// Where allowlisted apps should go: the entry itself, or another exit when the page asks for one
// and otherExitFor() finds it. The result is empty when the entry is unset or no longer owned, and
// presets given that value count as having no destination.
std::string appAllowlistDestination(const LocationSplitPageState& page) {
  // Kept in a local because entry points into this list.
  const ActiveServiceList owned = page.owned();
  const ActiveService* entry = ownedService(owned, page.c.entryServiceId);
  if (entry == nullptr) return {};
  if (page.otherVpnForApps()) {
    if (std::optional<std::string> exit = otherExitFor(page, owned, *entry)) return *exit;
  }
  return entry->id();
}

// True when the presets all go "direct". The early return matters: with no presets the loop would
// find no exception and the card would be ticked for an empty list.
bool appPresetsInBypassMode(const LocationSplitPageState& page) {
  if (page.appPresets.empty()) return false;
  for (const AppRoutePreset& preset : page.appPresets) {
    if (preset.destination() != "direct") return false;
  }
  return true;
}

// Needs other traffic to go "direct" and each preset to have a destination that is not "direct".
// Presets to "12" and "vpn" with others "direct" qualify; one preset without a destination breaks
// it. It can never be true together with the bypass mode, but both are false for a mix such as
// "direct" and "12".
bool appPresetsInAllowlistMode(const LocationSplitPageState& page) {
  if (page.appPresets.empty() || page.c.others != "direct") return false;
  for (const AppRoutePreset& preset : page.appPresets) {
    if (preset.destination() == "direct" || preset.destination().empty()) return false;
  }
  return true;
}

ui::WidgetList _appPresetCards(LocationSplitPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Copied into each callback below, so none of them keeps the page alive.
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  ui::WidgetList out;
  out.push_back(heroCard(page, texts, weak));
  out.push_back(_buildAppModeCard(appPresetsInBypassMode(page), AppIcons::alternateRoute, keyed(kSplitAppModeBypassKey),
                                  unlessSaving(page,
                                               [weak] {
                                                 auto state = LocationSplitPageState::mountedPage(weak);
                                                 if (!state) return;
                                                 // Looked up at the tap, not at the build. With no
                                                 // presets there is nothing to redirect, so the
                                                 // editor opens with the mode already set and the
                                                 // mode takes effect once a preset comes back from
                                                 // it.
                                                 if (state->appPresets.empty()) {
                                                   editApps(*state, std::nullopt, "bypass").ignore();
                                                 } else {
                                                   applyAppBypassMode(*state);
                                                 }
                                               }),
                                  texts.tr("split_app_mode_bypass_sub"), texts.tr("split_app_mode_bypass")));
  out.push_back(_buildAppModeCard(appPresetsInAllowlistMode(page), AppIcons::shield, keyed(kSplitAppModeAllowlistKey),
                                  unlessSaving(page,
                                               [weak] {
                                                 auto state = LocationSplitPageState::mountedPage(weak);
                                                 if (!state) return;
                                                 // The same choice as in the bypass card: a first
                                                 // preset through the editor, or a switch of the
                                                 // existing ones.
                                                 if (state->appPresets.empty()) {
                                                   editApps(*state, std::nullopt, "allowlist").ignore();
                                                 } else {
                                                   applyAppAllowlistMode(*state);
                                                 }
                                               }),
                                  texts.tr("split_app_mode_allowlist_sub"), texts.tr("split_app_mode_allowlist")));
  for (const AppRoutePreset& preset : page.appPresets) {
    const std::string presetId = preset.id();
    out.push_back(AppRoutePresetCard::create(
        {.preset = preset,
         .trailing = presetDestinationField(page, preset, weak),
         .onEdit = unlessSaving(page,
                                [weak, preset] {
                                  // Editing hands over a copy of the whole preset as it was drawn,
                                  // whereas deleting needs no more than the id.
                                  if (auto state = LocationSplitPageState::mountedPage(weak)) editApps(*state, preset).ignore();
                                }),
         .onDelete = unlessSaving(page,
                                  [weak, presetId] {
                                    if (auto state = LocationSplitPageState::mountedPage(weak)) deleteAppPreset(*state, presetId);
                                  }),
         .loadIcon = _loadIcon()}));
  }
  return out;
}

ui::WidgetPtr _buildAppModeCard(bool selected, ui::IconData icon, ui::KeyRef key, std::function<void()> action,
                                std::string subtitle, std::string title) {
  const ui::Color accent = KorvelPalette::accent;
  // The selected card ends in a check mark, the other in a chevron that points onward in the
  // reading direction.
  ui::WidgetPtr trailing =
      selected ? ui::WidgetPtr(ui::Icon::create({.icon = AppIcons::checkCircle, .size = 22, .color = accent}))
               : ui::Builder::create({.builder = [](ui::BuildContext& context) -> ui::WidgetPtr {
                   // The Builder exists to get a context, which this function is not given. The
                   // chevron turns left in a right-to-left layout, and left-to-right is assumed
                   // when no direction is set above.
                   const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) ==
                                    ui::TextDirection::rtl;
                   return ui::Icon::create({.icon = rtl ? AppIcons::chevronLeft : ui::Icons::chevronRight,
                                            .size = 22,
                                            .color = KorvelPalette::muted});
                 }});
  // The key is the same for both looks, so a change of selection updates this container and
  // animates its fill and its border, from 1.0 to 1.5 wide, over kModeCardAnimation.
  ui::WidgetPtr content = ui::AnimatedContainer::create(
      {.key = std::move(key),
       .padding = ui::EdgeInsets::all(12),
       .decoration = ui::BoxDecoration{.color = selected ? accent.withOpacity(0.12) : SettingsColors::card,
                                       .border = ui::Border::all({.color = selected ? accent : SettingsColors::outline,
                                                                  .width = selected ? 1.5 : 1.0}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .duration = kModeCardAnimation,
       .child = ui::Row::create(
           {.children = {ui::Container::create(
                             {.decoration = ui::BoxDecoration{.color = SettingsColors::badgeFill,
                                                              .borderRadius = ui::BorderRadius::circular(10)},
                              .width = 36,
                              .height = 36,
                              .child = ui::Center::create({.child = ui::Icon::create(
                                                               {.icon = icon, .size = 20, .color = selected ? accent : KorvelPalette::caption})})}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::Column::create(
                                                   {.mainAxisSize = ui::MainAxisSize::min,
                                                    .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = {ui::Text::create({.data = std::move(title),
                                                                                   .style = style(KorvelPalette::white, 14, ui::FontWeight::w700)}),
                                                                 ui::SizedBox::create({.height = 2}),
                                                                 ui::Text::create({.data = std::move(subtitle),
                                                                                   .style = style(KorvelPalette::muted, 12)})}})}),
                         ui::SizedBox::create({.width = 8}),
                         std::move(trailing)}})});
  // An empty action, as passed while the page saves, goes through unchanged. The ring radius
  // repeats the container's corner radius of 14; change the two together.
  return pressable({.onPressed = std::move(action), .ringRadius = 14}, std::move(content));
}

// Sends the presets "direct" and moves other traffic to the default VPN destination if there is
// one. Presets at "12" and "" both become "direct", and others "direct" becomes, say, "12" and is
// marked explicit.
void applyAppBypassMode(LocationSplitPageState& page) {
  page.rebuild([&] {
    for (AppRoutePreset& preset : page.appPresets) preset = withDestination(preset, "direct");
    othersToDefaultVpn(page);
  });
}

void applyAppAllowlistMode(LocationSplitPageState& page) {
  page.rebuild([&] {
    // Must be worked out before c.others is overwritten, because otherExitFor() reads it as a
    // candidate. When another exit is wanted, entry "7" without a pair and others "9" gives "9";
    // with others already set to "direct" that exit would be missed.
    const std::string destination = appAllowlistDestination(page);
    for (AppRoutePreset& preset : page.appPresets) preset = withDestination(preset, destination);
    page.c.others = "direct";
    page.othersExplicit = true;
  });
}

void deleteAppPreset(LocationSplitPageState& page, const std::string& presetId) {
  // Also tells whether a preset was found: unset means no match, while 0 is a deleted preset
  // without apps, which is still reported. This relies on rebuild() running its lambda before it
  // returns.
  std::optional<int> count;
  page.rebuild([&] {
    std::erase_if(page.appPresets, [&](const AppRoutePreset& preset) {
      if (preset.id() != presetId) return false;
      // Read here because the preset is gone once the predicate has returned true.
      count = static_cast<int>(preset.packages().size());
      return true;
    });
  });
  if (!count) return;
  AppActionEvents::splitRule("app_preset_deleted", {.targetType = "apps", .count = count});
}

void chooseAppPresetDestination(LocationSplitPageState& page, const std::string& presetId, const std::string& value) {
  page.trackPick("apps", value);
  // Changes the matching preset and leaves c.others alone. In allowlist mode, choosing "direct"
  // for one preset therefore takes the tick off that card, and an unknown id alters nothing.
  page.rebuild([&] {
    for (AppRoutePreset& preset : page.appPresets) {
      if (preset.id() == presetId) preset = withDestination(preset, value);
    }
  });
}

async::Task<> editApps(LocationSplitPageState& page, std::optional<AppRoutePreset> preset,
                       std::optional<std::string> mode) {
  if (!page.originCurrent()) co_return;
  // The page reference may dangle once the coroutine has suspended, so an owning pointer is taken
  // first and used from here on.
  std::shared_ptr<LocationSplitPageState> self = page.self();
  // Maps each app of the other presets to its preset's name, for the editor. The edited preset is
  // skipped so that its own apps do not count as taken. With "Work" holding a and b and "Games"
  // holding c, editing "Work" passes c to "Games". If two presets share an app, the later name
  // wins.
  std::map<std::string, std::string> takenBy;
  for (const AppRoutePreset& other : self->appPresets) {
    if (preset && other.id() == preset->id()) continue;
    for (const std::string& key : other.packages()) takenBy[key] = other.name();
  }
  ui::WidgetPtr editor = AppRoutePresetEditorPage::create({.preset = preset,
                                                           .allowlistDestination = appAllowlistDestination(*self),
                                                           .initialMode = mode,
                                                           .takenBy = std::move(takenBy),
                                                           .newId = "app:" + nowMicros(),
                                                           .loadApps = AndroidInstalledApps::launchableAppsLoader(),
                                                           .loadIcon = _loadIcon(),
                                                           .ownAppKey = "app.korvelvpn"});
  async::Future<std::optional<AppRoutePreset>> closed =
      MyNavigator::pushToRight<AppRoutePreset>(self->context(), AppRoutePresetEditorPage::kRouteName, std::move(editor));
  // Suspends for as long as the editor is open, so the page's presets and origin may be different
  // afterwards.
  const std::optional<AppRoutePreset> result = co_await closed;
  // Closing the editor without a result changes nothing, and a result is dropped when the page's
  // origin stopped being current in the meantime.
  if (!result || !self->originCurrent()) co_return;
  const AppRoutePreset& edited = *result;
  self->rebuild([&] {
    // An existing preset is replaced in place and so keeps its position. One that is new, or was
    // removed while the editor was open, goes to the end.
    bool replaced = false;
    for (AppRoutePreset& existing : self->appPresets) {
      if (existing.id() == edited.id()) {
        existing = edited;
        replaced = true;
        break;
      }
    }
    if (!replaced) self->appPresets.push_back(edited);
    // The mode can come from the editor's result or from the card that opened it, and allowlist is
    // tested first. With neither set, c.others is left alone.
    if (edited.selectedMode() == "allowlist" || mode == "allowlist") {
      // If other traffic is already "direct" and an entry has been saved, othersExplicit keeps its
      // value. Without a saved entry the choice is marked explicit even when c.others already says
      // "direct".
      if (!(self->c.others == "direct" && !self->savedEntryServiceId().empty())) {
        self->c.others = "direct";
        self->othersExplicit = true;
      }
    } else if (edited.selectedMode() == "bypass" || mode == "bypass") {
      othersToDefaultVpn(*self);
    }
  });
  // Reported after the rebuild and named by how the editor was opened, not by whether a preset was
  // replaced. The entry is read now, so it is the current one and not that of the time of opening.
  AppActionEvents::splitRule(preset ? "app_preset_updated" : "app_preset_created",
                             {.serviceId = entryOf(*self),
                              .targetType = "apps",
                              .count = static_cast<int>(edited.packages().size())});
}

// Returns the loader, not an icon. The cards and the editor both take it from here, so a change of
// icon source reaches them together.
LoadAppIcon _loadIcon() { return AndroidInstalledApps::appIconLoader(); }

}  // namespace korvel::app
