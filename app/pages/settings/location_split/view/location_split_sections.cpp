// The location split page's sections: what each shows and the edit each control makes to the
// working configuration (one state change each).

#include "app/pages/settings/location_split/view/location_split_sections.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/pages/settings/blocked_sites/blocked_sites_page.h"
#include "app/pages/settings/location_split/app_routing/application_routing_section.h"
#include "app/pages/settings/location_split/one_click/one_click_presets.h"
#include "app/pages/settings/location_split/view/location_split_keys.h"
#include "app/pages/settings/location_split/view/location_split_view.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/services/split_exits/split_tunnel_presets.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/split_exit/split_exit_rules_banner.h"
#include "app/widgets/split_exit/split_missing_exit_banner.h"
#include "app/widgets/split_pickers/split_destination_field.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::location_split_view {

namespace ui = toolkit::ui;
namespace keys = location_split_keys;

namespace {

// Marks blocking rules (number, arrow, border), the blocked sites button and the library's delete
// icon.
constexpr ui::Color kRed{0xFFFF5A5F};
// Shared by the card corners and the press ring of the RU direct card, so the ring follows the
// card's outline. Change both together by changing it here.
constexpr double kRadius = 16;

// Takes the name by value, so both the constants and the strings put together on the spot by the
// keys functions can be passed and moved on.
ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Without bold the weight is left unset instead of being set to a regular one. Key is last and
// empty by default, as few texts need to be told apart.
ui::WidgetPtr text(std::string data, ui::Color color, double size, bool bold = false, ui::KeyRef key = nullptr) {
  return ui::Text::create({.key = std::move(key),
                           .data = std::move(data),
                           .style = ui::TextStyle{.color = color,
                                                  .fontSize = size,
                                                  .fontWeight = bold ? std::optional(ui::FontWeight::w700) : std::nullopt}});
}

// Vertical space only; rows set a SizedBox width directly instead.
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// A handler that runs only while the page is still shown.
template <class F>
std::function<void()> onPage(LocationSplitPageState& page, F action) {
  // The handler ends up stored in a widget, which may outlive the page state. A weak pointer
  // neither keeps that state alive nor leaves a dangling reference behind.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak, action] {
    // The action gets the state looked up at the moment of the press, not the page reference given
    // to onPage. Actions should therefore work on their parameter and capture only values; a
    // captured page reference would bypass this check.
    if (std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak)) action(*shown);
  };
}

// A null onPressed is how callers switch the button off, as the rule cards do for the up arrow of
// the first rule. The tooltip doubles as the semantic label, so an icon without text still has a
// spoken name.
ui::WidgetPtr iconButton(ui::KeyRef key, ui::IconData icon, std::string tooltip, std::function<void()> onPressed,
                         ui::Color color = KorvelPalette::white) {
  return ui::IconButton::create({.key = std::move(key),
                                 .icon = icon,
                                 .onPressed = std::move(onPressed),
                                 .iconSize = 20,
                                 .size = 36,
                                 .color = color,
                                 .tooltip = tooltip,
                                 .semanticLabel = tooltip});
}

// A small rounded box with an icon and text: the information, empty-state and warning boxes.
ui::WidgetPtr infoBox(ui::KeyRef key, ui::IconData icon, ui::Color tint, ui::WidgetList lines) {
  ui::WidgetList column;
  // Puts a gap between lines but not before the first one: three lines become five children, line,
  // gap, line, gap, line. The lines are moved out, so the list passed in is spent afterwards.
  for (ui::WidgetPtr& line : lines) {
    if (!column.empty()) column.push_back(gap(4));
    column.push_back(std::move(line));
  }
  return ui::Container::create(
      {.key = std::move(key),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = tint.withOpacity(0.08),
                                       .border = ui::Border::all({.color = tint.withOpacity(0.35)}),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Icon::create({.icon = icon, .size = 20, .color = tint}), ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::Column::create(
                                                   {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = std::move(column)})})}})});
}

// Pads to at least two digits and cuts nothing off: 3 gives "03", 12 gives "12", 100 gives "100".
std::string twoDigits(std::size_t n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

// Finds a custom preset by id; null means the id belongs to no custom preset, which is how a rule
// card decides whether to offer editing. The pointer leads into config.presets, so it holds only
// until that list changes; copy the preset before keeping it in a handler. With duplicate ids the
// first one wins.
const TrafficPreset* customPreset(const LocationSplitConfig& config, const std::string& id) {
  for (const TrafficPreset& preset : config.presets) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

// The collapsible card of the custom preset library; it alone keeps whether it is open.
struct FoldingCardProps {
  ui::KeyRef key;
  std::string title;
  std::string hint;
  // Built by the caller in full even when the card is closed; the state only decides whether to
  // place them.
  ui::WidgetList rows;
};

// Carries only the data of the card. Whether it is open lives in FoldingCardState, so the page's
// own state needs no field for it.
class FoldingCard final : public ui::PropsWidget<FoldingCard, ui::StatefulWidget, FoldingCardProps> {
 public:
  using PropsWidget::PropsWidget;
  // Only declared here, because make_shared needs the complete FoldingCardState, which in turn
  // needs this class.
  std::shared_ptr<ui::StateBase> createState() const override;
};

class FoldingCardState final : public ui::State<FoldingCard> {
 public:
  ui::WidgetPtr build(ui::BuildContext&) override {
    const FoldingCardProps& p = widget().props;
    // The whole header row is the tap target, and it stays in place when closed so the card can be
    // opened again. The flip happens inside setState so that the rows and the arrow icon are built
    // anew from the same value.
    ui::WidgetList children = {pressable(
        {.onPressed = [this] { setState([this] { _open = !_open; }); }, .ringRadius = 12},
        ui::Padding::create(
            {.padding = ui::EdgeInsets::symmetric({.vertical = 4}),
             .child = ui::Row::create(
                 {.children = {ui::Icon::create({.icon = AppIcons::bookmark, .size = 20, .color = KorvelPalette::caption}),
                               ui::SizedBox::create({.width = 10}),
                               ui::Expanded::create({.child = ui::Column::create(
                                                         {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                          .children = {text(p.title, KorvelPalette::white, 15, true),
                                                                       gap(2), text(p.hint, KorvelPalette::muted, 12)}})}),
                               ui::Icon::create({.icon = _open ? AppIcons::expandLess : AppIcons::expandMore,
                                                 .size = 22,
                                                 .color = KorvelPalette::muted})}})}))};
    if (_open) {
      // Rows are copied out of the props, not moved: the same props serve later builds, and
      // closing and reopening the card must find them still there.
      for (const ui::WidgetPtr& row : p.rows) {
        children.push_back(gap(8));
        children.push_back(row);
      }
    }
    return card(ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)}));
  }

 private:
  // Open at first, so a library with presets shows them without a tap.
  bool _open = true;
};

std::shared_ptr<ui::StateBase> FoldingCard::createState() const { return std::make_shared<FoldingCardState>(); }

}  // namespace

// The common frame of the page's cards. A missing border colour falls back to the normal outline,
// so callers pass a colour only for a special state, such as a blocking rule or the per-device
// switch being on.
ui::WidgetPtr card(ui::WidgetPtr child, std::optional<ui::Color> border, ui::KeyRef key) {
  return ui::Container::create({.key = std::move(key),
                                .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
                                .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                                                .border = ui::Border::all(
                                                                    {.color = border.value_or(SettingsColors::outline)}),
                                                                .borderRadius = ui::BorderRadius::circular(kRadius)},
                                .child = std::move(child)});
}

ui::WidgetPtr heading(const std::string& title, double size) { return text(title, KorvelPalette::white, size, true); }

ui::WidgetPtr note(const std::string& body, ui::Color color) { return text(body, color, 13); }

// Shared by the rule cards and the others card. It only shows the value and reports a pick;
// storing the pick is up to onChanged, which is passed on unwrapped. The caller's handler must
// therefore check for itself that the page is still mounted.
ui::WidgetPtr destinationField(LocationSplitPageState& page, const std::string& value,
                               std::function<void(const std::string&)> onChanged, ui::KeyRef key, bool allowBlock) {
  // onPage() makes handlers without arguments, and this callback receives a service, so the weak
  // pointer is captured and checked by hand.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // The choices are asked for with the current value, so a field must be rebuilt after its value
  // changes. An empty value means that nothing has been chosen yet, and saving locks the field so
  // the configuration is not edited through it meanwhile.
  return SplitDestinationField::create(
      {.key = std::move(key),
       .choices = page.destinations(value, {.allowBlock = allowBlock}),
       .value = value,
       .enabled = !page.saving,
       .onChanged = std::move(onChanged),
       .onOpenSettings =
           [weak](const ActiveServicePtr& service) {
             if (std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak)) {
               // The callback has no way to hand the result on, so it is dropped explicitly.
               shown->openServiceSettings(service).ignore();
             }
           },
       .settingsServiceId = page.settingsServiceId(),
       .notChosen = value.empty(),
       .highlight = page.showMissing});
}

ui::WidgetPtr titleSection(LocationSplitPageState& page) {
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                             .children = {heading(page.text("location_split_title"), 24), gap(8),
                                          note(page.text("location_split_intro"), KorvelPalette::muted)}});
}

ui::WidgetPtr entrySection(LocationSplitPageState& page) {
  ui::WidgetList top = {ui::Flexible::create({.child = heading(page.text("location_split_entry"))})};
  // An empty entry service id stands for the split being off; the chip says so beside the heading.
  // The same test keeps the direct warning out of the others card.
  if (page.c.entryServiceId.empty()) {
    top.push_back(ui::SizedBox::create({.width = 10}));
    top.push_back(ui::Container::create(
        {.key = keyed(keys::kDisabledChip),
         .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 3})),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::muted.withOpacity(0.18),
                                         .borderRadius = ui::BorderRadius::circular(10)},
         .child = text(page.text("location_split_disabled"), KorvelPalette::muted, 11, true)}));
  }
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  const std::string entry = page.c.entryServiceId;
  // Built directly instead of through destinationField(), because the entry asks for its own set
  // of choices and passes neither the not-chosen nor the highlight flag. An empty entry is a valid
  // state here, not an omission to point out.
  ui::WidgetPtr field = SplitDestinationField::create(
      {.key = keyed(LocationSplitPage::kEntryKey),
       .choices = page.destinations(entry, {.entry = true}),
       .value = entry,
       .enabled = !page.saving,
       .onChanged =
           [weak](const std::string& value) {
             // The state is looked up again at the pick, as the page may have gone since this
             // field was built. Without it there is nothing to edit, and the pick is dropped.
             std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak);
             if (!shown) return;
             // The new entry and whatever followEntry() adjusts belong to one rebuild, so no build
             // shows the new entry with the rest still following the old one.
             shown->rebuild([&] {
               // Must be copied before the assignment below. followEntry() sees the new entry in
               // the configuration and learns the old one only from this argument: going from "a"
               // to "b", it finds "b" in place and receives "a".
               const std::string previous = shown->c.entryServiceId;
               shown->c.entryServiceId = value;
               followEntry(*shown, previous);
             });
           },
       .onOpenSettings =
           [weak](const ActiveServicePtr& service) {
             if (std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak)) {
               shown->openServiceSettings(service).ignore();
             }
           },
       .settingsServiceId = page.settingsServiceId()});
  return card(ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                   .children = {ui::Row::create({.children = std::move(top)}), gap(12), std::move(field)}}),
              std::nullopt, keyed(keys::kEntryCard));
}

ui::WidgetPtr missingExitSection(LocationSplitPageState& page) {
  // A set, so a destination that several rules share counts once: two rules with the same missing
  // id give a banner count of 1.
  const std::set<std::string> missing = missingDestinations(page);
  // Null stands for a section with nothing to show; the other conditional sections here return it
  // in the same way, so a caller must expect it.
  if (missing.empty()) return nullptr;
  const std::string& entry = page.c.entryServiceId;
  // The choose action is taken away while saving, but the banner itself stays. An empty entry
  // becomes nullopt, so the banner can tell "no service" from a service id.
  return SplitMissingExitBanner::create(
      {.missing = static_cast<int>(missing.size()),
       .onChoose = page.saving ? nullptr : onPage(page, [](LocationSplitPageState& shown) { chooseInsteadOfMissing(shown); }),
       .serviceId = entry.empty() ? std::nullopt : std::optional<std::string>(entry)});
}

ui::WidgetPtr downExitsSection(LocationSplitPageState& page) {
  // The list is worked out anew at each build from the current services, so the banner comes and
  // goes with their state as the page rebuilds. The full service list goes along with the filtered
  // one.
  ActiveServiceList down = downSplitExits(page.services());
  if (down.empty()) return nullptr;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return SplitExitRulesBanner::create({.exits = std::move(down),
                                       .services = page.services(),
                                       .onOpen = [weak](const ActiveServicePtr& service) {
                                         if (std::shared_ptr<LocationSplitPageState> shown =
                                                 LocationSplitPageState::mountedPage(weak)) {
                                           shown->openServiceSettings(service).ignore();
                                         }
                                       }});
}

ui::WidgetPtr ruDirectSection(LocationSplitPageState& page) {
  // Derived from the page at each build instead of being stored, so the card cannot disagree with
  // the rules. This one value picks the accent, icon, badge text, fill and border, which keeps
  // them in step.
  const bool active = isRuDirectPresetActive(page);
  const ui::Color accent = active ? SettingsColors::green : SettingsColors::amber;
  ui::WidgetPtr badge = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 4})),
       .decoration = ui::BoxDecoration{.color = accent.withOpacity(0.16), .borderRadius = ui::BorderRadius::circular(10)},
       .child = text(page.text(active ? "split_tunnel_ru_direct_active_badge" : "location_split_direct"), accent, 11, true)});
  ui::WidgetPtr body = ui::Row::create(
      {.children = {ui::Icon::create({.icon = active ? ui::Icons::check : AppIcons::bolt, .size = 24, .color = accent}),
                    ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create({.child = ui::Column::create(
                                              {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                               .children = {heading(page.text("split_tunnel_ru_direct_card_title"), 15), gap(4),
                                                            note(page.text("split_tunnel_ru_direct_card_subtitle"),
                                                                 KorvelPalette::muted)}})}),
                    ui::SizedBox::create({.width = 8}), std::move(badge)}});
  // Repeats the look of card() instead of calling it, because this box also changes its fill and
  // its border width (1 to 1.5) and animates between the two looks over 160 ms.
  ui::WidgetPtr box = ui::AnimatedContainer::create(
      {.key = keyed(keys::kRuDirectCard),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration = ui::BoxDecoration{.color = active ? SettingsColors::green.withOpacity(0.08) : SettingsColors::card,
                                       .border = ui::Border::all({.color = active ? SettingsColors::green : SettingsColors::outline,
                                                                  .width = active ? 1.5 : 1}),
                                       .borderRadius = ui::BorderRadius::circular(kRadius)},
       .duration = std::chrono::milliseconds(160),
       .child = std::move(body)});
  // The whole card is the button. One action serves both directions, so toggleRuDirectPreset() has
  // to work out from the state at the press whether to apply or to remove.
  return pressable({.onPressed = page.saving ? nullptr : onPage(page, [](LocationSplitPageState& shown) { toggleRuDirectPreset(shown); }),
                    .ringRadius = kRadius},
                   std::move(box));
}

ui::WidgetPtr perDeviceSection(LocationSplitPageState& page) {
  const bool on = page.perDeviceOnly;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // Left empty while saving, which is what the switch gets as its disabled form. It still shows
  // the current value then.
  std::function<void(bool)> onChanged;
  if (!page.saving) {
    onChanged = [weak](bool value) {
      if (std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak)) {
        // Passes on the value the switch reports instead of inverting perDeviceOnly, so the
        // request states the wanted result even if the page's flag has changed since this build.
        togglePerDeviceOnly(*shown, value).ignore();
      }
    };
  }
  // Uses the plain card with a green border while on, the same colour as the switch, and falls
  // back to the normal outline when off.
  return card(ui::Row::create(
                  {.children = {ui::Icon::create({.icon = AppIcons::devices, .size = 22, .color = KorvelPalette::caption}),
                                ui::SizedBox::create({.width = 12}),
                                ui::Expanded::create({.child = ui::Column::create(
                                                          {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                           .children = {heading(page.text("split_tunnel_per_device_title"), 15),
                                                                        gap(4),
                                                                        note(page.text("split_tunnel_per_device_subtitle"),
                                                                             KorvelPalette::muted)}})}),
                                ui::SizedBox::create({.width = 8}),
                                ui::Switch::create({.key = keyed(keys::kPerDeviceToggle),
                                                    .value = on,
                                                    .onChanged = std::move(onChanged),
                                                    .activeColor = SettingsColors::green})}}),
              on ? std::optional(SettingsColors::green) : std::nullopt);
}

ui::WidgetPtr rulesHeadingSection(LocationSplitPageState& page) {
  return ui::Column::create({.key = keyed(keys::kRulesHeading),
                             .crossAxisAlignment = ui::CrossAxisAlignment::start,
                             .children = {heading(page.text("location_split_rules"), 18), gap(4),
                                          note(page.text("location_split_order"), KorvelPalette::muted)}});
}

ui::WidgetPtr oneVpnSection(LocationSplitPageState& page) {
  // Exactly one: with none reachable the box stays away as well, since its texts speak of having a
  // single one.
  if (page.reachable().size() != 1) return nullptr;
  return infoBox(keyed(keys::kOneVpnBox), ui::Icons::info, SettingsColors::blue,
                 {text(page.text("location_split_one_vpn_title"), KorvelPalette::white, 14, true),
                  note(page.text("location_split_one_vpn_direct"), KorvelPalette::muted),
                  note(page.text("location_split_one_vpn_needs_two"), KorvelPalette::muted)});
}

ui::WidgetPtr emptySection(LocationSplitPageState& page) {
  // Application presets count as content too, so a configuration with apps but no rules does not
  // show the empty box.
  if (!page.c.rules.empty() || !page.appPresets.empty()) return nullptr;
  return infoBox(keyed(keys::kEmptyBox), AppIcons::alternateRoute, KorvelPalette::muted,
                 {note(page.text("location_split_empty"), KorvelPalette::muted)});
}

// Needs index < rules.size(), as the rule is read without a check. The card's handlers remember
// the index and the preset id, not the rule itself, because the list may have been reordered or
// shortened by the time they run.
ui::WidgetPtr ruleCard(LocationSplitPageState& page, std::size_t index) {
  // Valid only during this build; an erase or insert in the list would leave it dangling. Handlers
  // capture the copied id below instead.
  const TrafficRule& rule = page.c.rules[index];
  const std::string id = rule.presetId;
  const bool block = rule.destination == "block";
  const bool first = index == 0;
  const bool last = index + 1 == page.c.rules.size();
  // Cards are keyed by their preset; a configuration read with the same preset in two rules
  // keys the later cards by their place as well, so sibling keys stay distinct.
  std::string cardKey = keys::ruleCard(id);
  // Looks only at earlier cards, so the first one keeps the plain key. For rules a, b, a the keys
  // are "rule-a", "rule-b" and "rule-a#3". The suffix counts from one, like the number shown on
  // the card.
  for (std::size_t i = 0; i < index; ++i) {
    if (page.c.rules[i].presetId == id) {
      cardKey += "#" + std::to_string(index + 1);
      break;
    }
  }

  // The rule still stands where the card showed it.
  auto stillAt = [index, id](const LocationSplitPageState& shown) {
    // The bounds test must come first, since the list may be shorter than when the card was built.
    // The id test then catches a different rule having moved into this place, so a late press does
    // not act on it.
    return index < shown.c.rules.size() && shown.c.rules[index].presetId == id;
  };
  // Makes the handler for one arrow. Only the sign of by matters: negative swaps with the rule
  // above, anything else with the one below.
  auto move = [index, stillAt](int by) {
    return [index, by, stillAt](LocationSplitPageState& shown) {
      // For index 0 the subtraction wraps to the largest size_t, which the range check on the next
      // line rejects. The same check stops the last rule from moving down, so the handler does not
      // rely on the arrows being disabled.
      const std::size_t other = by < 0 ? index - 1 : index + 1;
      if (!stillAt(shown) || other >= shown.c.rules.size()) return;
      shown.rebuild([&] { std::swap(shown.c.rules[index], shown.c.rules[other]); });
    };
  };
  ui::WidgetPtr top = ui::Row::create(
      {.children = {text(twoDigits(index + 1), block ? kRed : KorvelPalette::caption, 15, true),
                    ui::SizedBox::create({.width = 10}),
                    ui::Expanded::create({.child = text(page.text("location_split_flow"), KorvelPalette::muted, 12)}),
                    iconButton(keyed(keys::ruleUp(id)), AppIcons::keyboardArrowUp, page.text("location_split_up"),
                               first ? nullptr : onPage(page, move(-1))),
                    iconButton(keyed(keys::ruleDown(id)), AppIcons::keyboardArrowDown, page.text("location_split_down"),
                               last ? nullptr : onPage(page, move(1))),
                    iconButton(keyed(keys::ruleDelete(id)), AppIcons::deleteOutline, page.text("location_split_delete"),
                               onPage(page, [index, stillAt](LocationSplitPageState& shown) {
                                 if (!stillAt(shown)) return;
                                 // Erases by position, not by id, so only this card's rule goes
                                 // when another rule names the same preset. The custom preset
                                 // behind it stays in the library.
                                 shown.rebuild([&] { shown.c.rules.erase(shown.c.rules.begin() + static_cast<std::ptrdiff_t>(index)); });
                               }),
                               KorvelPalette::muted)}});

  ui::WidgetList nameRow = {ui::Flexible::create({.child = text(page.name(id), KorvelPalette::white, 15, true)})};
  // Only rules on a custom preset get the edit button; the lookup gives null for the others.
  if (const TrafficPreset* custom = customPreset(page.c, id)) {
    // A copy, because the pointer leads into the configuration and may be stale by the time the
    // button is pressed. The editor thus opens with the preset as it was when this card was built.
    TrafficPreset edited = *custom;
    nameRow.push_back(iconButton(keyed(keys::editCustom(id)), AppIcons::edit, page.text("location_split_edit_custom"),
                                 onPage(page, [edited](LocationSplitPageState& shown) {
                                   editCustomPreset(shown, edited).ignore();
                                 }),
                                 KorvelPalette::caption));
  }
  ui::WidgetPtr name = ui::Row::create({.children = std::move(nameRow)});
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // Rules may also block, hence the true at the end. Nothing is written at build time; the
  // configuration changes only in the handler.
  ui::WidgetPtr field = destinationField(
      page, rule.destination,
      [weak, index, id](const std::string& value) {
        std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak);
        // Repeats the stillAt() test by hand, because this handler receives a value and so cannot
        // go through onPage(). The mounted check has to come first, as the rest reads through the
        // pointer.
        if (!shown || index >= shown->c.rules.size() || shown->c.rules[index].presetId != id) return;
        // Reports the pick along with the preset id; the others field has no preset and passes
        // none.
        shown->trackPick("rule", value, id);
        shown->rebuild([&] { shown->c.rules[index].destination = value; });
      },
      keyed(keys::ruleDestination(id)), true);

  // The name and the field are captured by value and copied into the result, not moved. The
  // builder may run again when the width changes, and moved-out pointers would leave the second
  // layout empty.
  ui::WidgetPtr body = ui::LayoutBuilder::create(
      {.builder = [name, field, block](ui::BuildContext&, const ui::BoxConstraints& constraints) -> ui::WidgetPtr {
         // The 32 is the card's padding of 16 on both sides, which the width measured in here no
         // longer contains. The limit is thus 518 inside the card: 519 puts name and field side by
         // side, 518 stacks them.
         if (constraints.maxWidth > 550 - 32) {
           return ui::Row::create({.children = {ui::Expanded::create({.child = name}), ui::SizedBox::create({.width = 10}),
                                                ui::Icon::create({.icon = AppIcons::arrowForward,
                                                                  .size = 20,
                                                                  .color = block ? kRed : KorvelPalette::muted}),
                                                ui::SizedBox::create({.width = 10}),
                                                ui::Expanded::create({.child = field})}});
         }
         return ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = {name, gap(10), field}});
       }});
  // A blocking rule gets a softened red border, so it stands out without reading its destination.
  // The key is the one made distinct above, not the bare ruleCard() string.
  return card(ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                  .children = {std::move(top), gap(8), std::move(body)}}),
              block ? std::optional(kRed.withOpacity(0.6)) : std::nullopt, keyed(cardKey));
}

ui::WidgetPtr addButtonsSection(LocationSplitPageState& page) {
  // Captures page by reference, which is fine only because the helper is called within this
  // function and is not stored. The actions outlive it and come from onPage(). Key and label are
  // separate: label is a text id that page.text() translates.
  auto button = [&page](const char* key, ui::IconData icon, const char* label, std::function<void()> action,
                        ui::Color color = KorvelPalette::caption) {
    return ui::OutlinedButton::create(
        {.key = keyed(key),
         .onPressed = page.saving ? nullptr : std::move(action),
         .style = {.foregroundColor = color, .borderColor = color.withOpacity(0.5)},
         .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .children = {ui::Icon::create({.icon = icon, .size = 18, .color = color}),
                                                ui::SizedBox::create({.width = 6}), text(page.text(label), color, 13, true)}})});
  };
  // The custom button calls the same editor as the edit icons, but with nullopt, meaning there is
  // no existing preset to start from. The results of the three actions are dropped, as a button
  // has no use for them.
  ui::WidgetList buttons = {
      button(keys::kAddRule, ui::Icons::add, "location_split_add",
             onPage(page, [](LocationSplitPageState& shown) { addRule(shown).ignore(); })),
      button(keys::kAddCustom, AppIcons::bookmark, "location_split_custom",
             onPage(page, [](LocationSplitPageState& shown) { editCustomPreset(shown, std::nullopt).ignore(); })),
      button(keys::kAddApps, AppIcons::desktopWindows, "app_routes_add",
             onPage(page, [](LocationSplitPageState& shown) { editApps(shown).ignore(); }))};
  // Offered only while some rule blocks. The test runs at each build, so switching the last
  // blocking rule to another destination removes the button.
  if (hasBlockRule(page)) {
    buttons.push_back(button(keys::kBlockedSites, AppIcons::block, "location_split_blocked_sites",
                             onPage(page,
                                    [](LocationSplitPageState& shown) {
                                      // Editing the rules from the blocked sites page comes back here.
                                      ui::NavigatorState& navigator = ui::Navigator::of(shown.context());
                                      // The pushed page holds this callback, so it takes a weak
                                      // pointer and does not keep the navigator alive. The cast is
                                      // needed because shared_from_this() yields a pointer to the
                                      // base type.
                                      std::weak_ptr<ui::NavigatorState> weakNavigator =
                                          std::static_pointer_cast<ui::NavigatorState>(navigator.shared_from_this());
                                      navigator
                                          .push(MyNavigator::rightRoute(
                                              BlockedSitesPage::kRouteName,
                                              BlockedSitesPage::create({.onEditRules = [weakNavigator] {
                                                // Goes back by popping the navigator that pushed the
                                                // page, which uncovers this page with its edits
                                                // still in memory. If the navigator is gone, nothing
                                                // happens.
                                                if (std::shared_ptr<ui::NavigatorState> n = weakNavigator.lock()) n->pop();
                                              }})))
                                          .ignore();
                                    }),
                             kRed));
  }
  return ui::Wrap::create({.spacing = 10, .runSpacing = 10, .children = std::move(buttons)});
}

ui::WidgetPtr quickPresetsSection(LocationSplitPageState& page) {
  // Shown only for short lists: two rules still offer the presets, three hide them.
  if (page.c.rules.size() >= 3) return nullptr;
  ui::WidgetList chips;
  for (const SplitTunnelPreset* preset : visibleOneClickPresets(page, page.uiLanguage())) {
    // The handler keeps the id and not the preset pointer, and looks the preset up again when the
    // chip is tapped.
    const std::string id = preset->id;
    std::function<void(bool)> onSelected;
    if (!page.saving) {
      std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
      // The selected flag is ignored: a chip acts like a button, and tapping it applies the preset
      // whichever value comes in.
      onSelected = [weak, id](bool) {
        std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak);
        if (!shown) return;
        // An id that is no longer found does nothing.
        if (const SplitTunnelPreset* found = findSplitTunnelPreset(id)) applyOneClickRoutingPreset(*shown, *found);
      };
    }
    chips.push_back(ui::ChoiceChip::create({.key = keyed(keys::presetChip(id)),
                                            .label = ui::Text::create({.data = page.text(preset->nameKey)}),
                                            .onSelected = std::move(onSelected),
                                            .showCheckmark = false}));
  }
  return ui::Column::create({.key = keyed(keys::kQuickPresets),
                             .crossAxisAlignment = ui::CrossAxisAlignment::start,
                             .children = {text(page.text("split_tunnel_quick_presets_label"), KorvelPalette::muted, 13, true),
                                          gap(10), ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})}});
}

ui::WidgetPtr customLibrarySection(LocationSplitPageState& page) {
  // No custom presets means no card at all, so the folding card does not appear empty.
  if (page.c.presets.empty()) return nullptr;
  ui::WidgetList rows;
  for (const TrafficPreset& preset : page.c.presets) {
    const std::string id = preset.id;
    // The handler needs its own copy, since the loop reference points into the configuration,
    // which the delete button in this very row can change.
    const TrafficPreset edited = preset;
    // Networks and domains count alike: two networks and three domains give 5. The number is used
    // twice below, as a double to choose the plural form and as a string to fill the placeholder.
    const std::size_t targets = preset.networks.size() + preset.domains.size();
    ui::WidgetPtr row = ui::Container::create(
        {.key = keyed(keys::libraryRow(id)),
         .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.left = 12, .top = 8, .right = 4, .bottom = 8})),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface, .borderRadius = ui::BorderRadius::circular(12)},
         .child = ui::Row::create(
             {.children = {ui::Expanded::create(
                               {.child = ui::Column::create(
                                    {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                     .children = {text(preset.name, KorvelPalette::white, 14, true), gap(2),
                                                  text(ui::Localizations::of(page.context())
                                                           .plural("location_split_targets", static_cast<double>(targets),
                                                                   {{"count", std::to_string(targets)}}),
                                                       KorvelPalette::muted, 12)}})}),
                           ui::Icon::create({.icon = AppIcons::edit, .size = 18, .color = KorvelPalette::muted}),
                           iconButton(keyed(keys::deletePreset(id)), AppIcons::deleteOutline, page.text("location_split_delete"),
                                      page.saving ? nullptr
                                                  : onPage(page, [id](LocationSplitPageState& shown) {
                                                      // Deletes by id instead of by position, so it does
                                                      // not matter whether the list has changed since the
                                                      // row was built.
                                                      deleteCustomPreset(shown, id);
                                                    }),
                                      kRed)}})});
    // The row as a whole opens the editor, and the delete button sits inside it with a handler of
    // its own. The pencil is a plain icon without one, only a hint at what tapping the row does.
    rows.push_back(pressable(
        {.onPressed = onPage(page, [edited](LocationSplitPageState& shown) { editCustomPreset(shown, edited).ignore(); }),
         .ringRadius = 12},
        std::move(row)));
  }
  // Hands over finished rows; opening and closing the card then needs no rebuild of this section.
  return FoldingCard::create({.key = keyed(keys::kCustomLibrary),
                              .title = page.text("location_split_custom_library"),
                              .hint = page.text("location_split_custom_library_hint"),
                              .rows = std::move(rows)});
}

ui::WidgetPtr othersSection(LocationSplitPageState& page) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  ui::WidgetList children = {
      heading(page.text("location_split_others_title")), gap(4), note(page.text("location_split_others"), KorvelPalette::muted),
      gap(12),
      destinationField(
          page, page.c.others,
          [weak](const std::string& value) {
            // There is a single others value, so unlike a rule's handler this one needs no index
            // or id test, only the mounted check.
            std::shared_ptr<LocationSplitPageState> shown = LocationSplitPageState::mountedPage(weak);
            if (!shown) return;
            shown->trackPick("others", value);
            // Both fields change in one rebuild, so no build sees the new value without its flag.
            // The flag records that the value came from a pick in this field, which the value
            // alone cannot show.
            shown->rebuild([&] {
              shown->c.others = value;
              shown->othersExplicit = true;
            });
          },
          keyed(keys::kOthersDestination))};
  // Warns only if both hold: an entry is set and the others value is exactly "direct". With the
  // entry empty the split is off and the warning would have no subject. Picking another
  // destination rebuilds the page and removes it.
  if (!page.c.entryServiceId.empty() && page.c.others == "direct") {
    children.push_back(gap(10));
    children.push_back(ui::Container::create(
        {.key = keyed(keys::kOthersDirectWarning),
         .child = ui::Row::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::start,
              .children = {ui::Icon::create({.icon = AppIcons::warning, .size = 18, .color = SettingsColors::amber}),
                           ui::SizedBox::create({.width = 8}),
                           ui::Expanded::create({.child = note(page.text("location_split_others_direct_warning"),
                                                               SettingsColors::amber)})}})}));
  }
  // The warning, when present, is the last child, so it appears under the field without shifting
  // it.
  return card(ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)}),
              std::nullopt, keyed(keys::kOthersCard));
}

// Static texts in the dimmest caption colour; nothing here depends on the configuration.
ui::WidgetPtr notesSection(LocationSplitPageState& page) {
  return ui::Column::create({.key = keyed(keys::kNotes),
                             .crossAxisAlignment = ui::CrossAxisAlignment::start,
                             .children = {note(page.text("location_split_apply"), KorvelPalette::dimCaption), gap(6),
                                          note(page.text("location_split_data"), KorvelPalette::dimCaption)}});
}

}  // namespace korvel::app::location_split_view
