/*
 * Lets the user name a preset, choose its mode and tick its programs, then hands the finished
 * preset back as the result of the route. The state works on its own copies of the preset's data,
 * and ticks, mode and search text change them through setState, from which build draws everything
 * again. The program list arrives asynchronously and shows a spinner until then. Callbacks hold
 * the state weakly and check that it is still mounted. Only a Done press with at least one program
 * picked assembles the result and closes the page.
 */
#include "app/pages/settings/app_route_preset_editor/app_route_preset_editor_page.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "app/models/app_route_keys.h"
#include "app/pages/settings/app_route_preset_editor/app_route_icon.h"
#include "app/pages/settings/app_route_preset_editor/app_route_preset_rows.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/texts.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
namespace l10n = toolkit::l10n;

namespace {

// Opaque fill shared by the name and search fields, so the two look alike.
constexpr ui::Color kFieldFill{0xFF141E33};

ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Holds the edit in progress. The rows on screen are built from snapshots of these fields, so a
// change to a field must go through setState to become visible.
class AppRoutePresetEditorState final : public ui::State<AppRoutePresetEditorPage> {
 public:
  void initState() override {
    const AppRoutePresetEditorPageProps& p = widget().props;
    // Without a preset the picks and labels start empty, and the name is filled in later by
    // didChangeDependencies, where the language is available.
    if (p.preset) {
      _name->setText(p.preset->name());
      _picked = p.preset->packages();
      _labels = p.preset->labels();
    }
    // The opener's mode wins over the stored one: initialMode "allowlist" on a preset saved with
    // "bypass" opens with the allowlist chip selected. With neither, no chip is selected.
    _selectedMode = p.initialMode ? p.initialMode : (p.preset ? p.preset->selectedMode() : std::nullopt);
    reloadApps();
  }

  void didChangeDependencies() override {
    // A new preset starts with the default name of the language shown.
    if (!_nameSet) {
      // This method can run again, for instance when the language changes. The flag lets the
      // default name be written just once, so a name the user has typed is not overwritten. It is
      // set for an existing preset too, whose name initState has already filled in.
      _nameSet = true;
      if (!widget().props.preset) _name->setText(ui::Localizations::of(context()).tr("app_routes_default_name"));
    }
  }

  void dispose() override {
    // The state creates both controllers and therefore has to release them.
    _name->dispose();
    _search->dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const l10n::Localizations& texts = ui::Localizations::of(context);
    // Freezes the picks at the first build after the programs have loaded. Rows cannot be ticked
    // while the spinner shows, so this is still the set the page opened with. The list is built
    // from this frozen copy, so ticking a program does not change which programs count as picked
    // at opening.
    if (_loaded && !_pickedAtOpen) _pickedAtOpen = _picked;
    // Only the program list is Expanded: it takes the height the fields leave and scrolls within
    // it, while the footer stays in place below.
    ui::WidgetList body{nameField(texts), ui::SizedBox::create({.height = 12}), modeChips(texts),
                        ui::SizedBox::create({.height = 12}), searchField(texts), ui::SizedBox::create({.height = 8}),
                        ui::Expanded::create({.child = programList(texts)})};
    return PrimaryBackground::create(
        {.child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("app_routes_picker_title")})}),
                           ui::Expanded::create({.child = ui::Padding::create(
                                                     {.padding = ui::EdgeInsets::symmetric({.horizontal = 16}),
                                                      .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                                   .children = std::move(body)})})}),
                           footer(texts)}})});
  }

 private:
  std::shared_ptr<AppRoutePresetEditorState> self() {
    return std::static_pointer_cast<AppRoutePresetEditorState>(shared_from_this());
  }
  // Turns a weak handle back into the state, or into null once the state is destroyed or no longer
  // mounted. Callbacks call it first, since a tap handler or a load can outlive the page. The
  // static cast is valid because the handles passed in come from this class's own weak_from_this.
  static std::shared_ptr<AppRoutePresetEditorState> shown(const std::weak_ptr<ui::StateBase>& weak) {
    auto state = std::static_pointer_cast<AppRoutePresetEditorState>(weak.lock());
    return state && state->mounted() ? state : nullptr;
  }

  // The installed programs without system programs, once; an error reads as none.
  void reloadApps() {
    LoadInstalledApps loader =
        widget().props.loadApps ? widget().props.loadApps : AndroidInstalledApps::launchableAppsLoader();
    async::Future<std::vector<InstalledAppInfo>> apps;
    // A loader can fail in two ways, by throwing here or by completing its future with an error.
    // Both end in appsLoaded with an empty list; otherwise _loaded would stay false and the
    // spinner would never go away.
    try {
      apps = loader(false);
    } catch (...) {
      appsLoaded({});
      return;
    }
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    apps.onComplete([weak](const async::Future<std::vector<InstalledAppInfo>>& done) {
      std::vector<InstalledAppInfo> list;
      if (done.hasError()) {
        // The error is marked as handled because the empty list already stands for it.
        done.ignore();
      } else {
        list = done.value();
      }
      // The result is dropped when the page has been closed in the meantime.
      if (auto state = shown(weak)) state->appsLoaded(std::move(list));
    });
  }

  // The single place where loading ends, for success and failure alike. It sets _apps and _loaded
  // in one step, and programList relies on that when it dereferences _apps after testing only
  // _loaded.
  void appsLoaded(std::vector<InstalledAppInfo> apps) {
    const std::string& own = widget().props.ownAppKey;
    // Takes the app's own entry out before the list is stored, so neither the rows nor the
    // finished preset get it from here.
    std::erase_if(apps, [&](const InstalledAppInfo& app) { return app.packageName() == own; });
    setState([&] {
      _apps = std::move(apps);
      _loaded = true;
    });
  }

  bool isPicked(const std::string& key) const { return std::find(_picked.begin(), _picked.end(), key) != _picked.end(); }

  // Sets a program's state rather than flipping it, so repeating a call is harmless. With a and b
  // picked, switching b on again leaves a, b; switching a off leaves b; switching a on once more
  // gives b, a, because new picks go to the end.
  void toggle(const AppRouteRow& row, bool on) {
    setState([&] {
      if (on) {
        if (!isPicked(row.key)) _picked.push_back(row.key);
        // The label is refreshed on every tick, so the preset carries the name the row shows now.
        _labels[row.key] = row.label;
      } else {
        // The label stays in _labels after the pick is removed, so the row of a program that is
        // not installed can still find its name.
        std::erase(_picked, row.key);
      }
    });
  }

  void chooseMode(const std::string& mode) {
    // A tap on the selected chip clears the choice, and a tap on the other one replaces it. From
    // no mode, "bypass" gives bypass, "bypass" again gives none, and "bypass" followed by
    // "allowlist" gives allowlist.
    setState([&] { _selectedMode = _selectedMode == mode ? std::nullopt : std::optional<std::string>(mode); });
  }

  void done() {
    const AppRoutePresetEditorPageProps& p = widget().props;
    // A preset without programs is refused: the page stays open and the flag makes the footer
    // explain why.
    if (_picked.empty()) {
      setState([&] { _pressedDoneEmpty = true; });
      return;
    }
    const std::string defaultName = ui::Localizations::of(context()).tr("app_routes_default_name");
    // The raw text of the name field goes in together with the default name in the current
    // language, and finishedPreset settles the final name. The original preset is passed along
    // with the edited values.
    AppRoutePreset result = finishedPreset({.preset = p.preset,
                                            .picked = _picked,
                                            .labels = _labels,
                                            .apps = _apps ? *_apps : std::vector<InstalledAppInfo>{},
                                            .name = _name->text(),
                                            .defaultName = defaultName,
                                            .selectedMode = _selectedMode,
                                            .allowlistDestination = p.allowlistDestination,
                                            .newId = p.newId});
    // The result travels as std::any, so the opener has to cast it back to exactly AppRoutePreset.
    MyNavigator::pop(context(), std::any(std::move(result)));
  }

  // There is no change callback: the controller keeps the text and done reads it from there, so
  // typing a name does not rebuild the page.
  ui::WidgetPtr nameField(const l10n::Localizations& texts) {
    return ui::TextField::create({.key = keyed(AppRoutePresetEditorPage::kNameKey),
                                  .controller = _name,
                                  .decoration = {.labelText = texts.tr("location_split_name"),
                                                 .fillColor = kFieldFill,
                                                 .borderRadius = ui::BorderRadius::circular(14)},
                                  .style = style(KorvelPalette::white, 15),
                                  .textInputAction = ui::TextInputAction::next});
  }

  ui::WidgetPtr modeChips(const l10n::Localizations& texts) {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // The helper captures by reference and runs only within this call. The tap handler it creates
    // lives longer, so that one copies the weak handle and the mode pointer, which points to a
    // string literal.
    auto chip = [&](const char* key, const char* mode, const char* label) {
      return ui::ChoiceChip::create({.key = keyed(key),
                                     .label = ui::Text::create({.data = texts.tr(label), .maxLines = 1,
                                                                .overflow = ui::TextOverflow::ellipsis}),
                                     .selected = _selectedMode == mode,
                                     .onSelected = [weak, mode](bool) {
                                       // The bool from the chip is ignored, since chooseMode works
                                       // out the new choice from _selectedMode.
                                       if (auto state = shown(weak)) state->chooseMode(mode);
                                     }});
    };
    return ui::Wrap::create({.spacing = 8,
                             .runSpacing = 8,
                             .children = {chip(AppRoutePresetEditorPage::kBypassKey, "bypass", "split_app_mode_bypass"),
                                          chip(AppRoutePresetEditorPage::kAllowlistKey, "allowlist",
                                               "split_app_mode_allowlist")}});
  }

  ui::WidgetPtr searchField(const l10n::Localizations& texts) {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return ui::TextField::create({.key = keyed(AppRoutePresetEditorPage::kSearchKey),
                                  .controller = _search,
                                  .decoration = {.hintText = texts.tr("app_routes_search"),
                                                 .prefixIcon = ui::Icons::search,
                                                 .fillColor = kFieldFill,
                                                 .borderRadius = ui::BorderRadius::circular(14)},
                                  .style = style(KorvelPalette::white, 15),
                                  .autocorrect = false,
                                  .enableSuggestions = false,
                                  .textInputAction = ui::TextInputAction::search,
                                  .onChanged = [weak](const std::string& text) {
                                    // Unlike the name, each change of the search text goes through
                                    // setState, because the visible rows depend on it.
                                    if (auto state = shown(weak)) state->setState([&] { state->_query = text; });
                                  }});
  }

  ui::WidgetPtr programList(const l10n::Localizations& texts) {
    if (!_loaded) {
      return ui::Center::create({.child = ui::CircularProgressIndicator::create({.color = KorvelPalette::accent})});
    }
    // The search narrows the rows only; picks hidden by it stay in _picked and still count in the
    // footer.
    const std::vector<AppRouteRow> rows = appRouteRows({.apps = *_apps,
                                                        .pickedAtOpen = _pickedAtOpen ? *_pickedAtOpen : _picked,
                                                        .labels = _labels,
                                                        .search = _query});
    // Reached both when the search matches nothing and when there are no programs at all, which
    // includes a failed load.
    if (rows.empty()) {
      return ui::Align::create(
          {.alignment = ui::Alignment::topCenter,
           .child = ui::Padding::create({.padding = ui::EdgeInsets::all(24),
                                         .child = ui::Text::create({.data = texts.tr("app_routes_none_found"),
                                                                    .style = style(KorvelPalette::muted, 14),
                                                                    .textAlign = ui::TextAlign::center})})});
    }
    // The list keeps its builder after this method has returned, so the data the builder reads is
    // held by shared pointers and not by references to locals.
    auto shared = std::make_shared<const std::vector<AppRouteRow>>(rows);
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // A set makes the installed test for each row a quick lookup instead of a scan of the whole
    // list.
    std::set<std::string> installed;
    for (const InstalledAppInfo& app : *_apps) installed.insert(app.packageName());
    // Subtitles are made up front, in the order of the rows, so the builder needs neither the
    // texts nor the set of installed programs. Entry i belongs to row i, and both vectors must
    // keep the same length and order.
    auto subtitles = std::make_shared<std::vector<std::string>>();
    for (const AppRouteRow& row : rows) subtitles->push_back(rowSubtitle(texts, row, installed));
    // A snapshot of the ticks for this build. A toggle rebuilds the page and with it this set, so
    // the builder does not look at the live _picked.
    auto picked = std::make_shared<const std::set<std::string>>(_picked.begin(), _picked.end());
    return ui::ListView::create(
        {.key = keyed("app-routes-list"),
         .padding = ui::EdgeInsets::only({.top = 4, .bottom = 8}),
         .itemCount = static_cast<int>(shared->size()),
         .itemBuilder = [weak, shared, subtitles, picked, loadIcon = widget().props.loadIcon](ui::BuildContext&,
                                                                                              int index) {
           const AppRouteRow& row = (*shared)[static_cast<std::size_t>(index)];
           // The tick handler gets its own copy of the row, so it stays valid even after a newer
           // list has replaced this one.
           return programRow(row, (*subtitles)[static_cast<std::size_t>(index)], picked->contains(row.key), loadIcon,
                             [weak, row](bool on) {
                               if (auto state = shown(weak)) state->toggle(row, on);
                             });
         }});
  }

  std::string rowSubtitle(const l10n::Localizations& texts, const AppRouteRow& row,
                          const std::set<std::string>& installed) const {
    // Parts are appended in a fixed order with a dot between them: the key, then a note if the
    // program is not installed, then the name of another preset that has it. A program to which
    // both notes apply shows all three parts.
    std::string subtitle = programKeyShown(row.key);
    if (!installed.contains(row.key)) subtitle += " · " + texts.tr("app_routes_not_installed");
    const auto& takenBy = widget().props.takenBy;
    // This is only a notice: a program listed in another preset can still be ticked here.
    if (auto other = takenBy.find(row.key); other != takenBy.end()) {
      subtitle += " · " + texts.tr("app_routes_in_preset", l10n::Args::positional({other->second}));
    }
    return subtitle;
  }

  // Draws one row without touching the state. The tick is passed in and a change is reported
  // through onChanged, so the box shows a new value only after the page has been rebuilt.
  static ui::WidgetPtr programRow(const AppRouteRow& row, const std::string& subtitle, bool ticked, LoadAppIcon loadIcon,
                                  std::function<void(bool)> onChanged) {
    ui::WidgetPtr content = ui::Container::create(
        {.key = keyed(std::string(AppRoutePresetEditorPage::kItemKeyPrefix) + row.key),
         .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 6}),
         // A clear fill: the whole row takes the tap, not only its texts.
         .decoration = ui::BoxDecoration{.color = ui::Color(0x00000000), .borderRadius = ui::BorderRadius::circular(12)},
         .child = ui::Row::create(
             {.children = {AppRouteIcon::create({.programKey = row.key, .size = 36, .loadIcon = loadIcon}),
                           ui::SizedBox::create({.width = 12}),
                           ui::Expanded::create({.child = ui::Column::create(
                                                     {.mainAxisSize = ui::MainAxisSize::min,
                                                      .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                      .children = {ui::Text::create({.data = row.label,
                                                                                     .style = style(KorvelPalette::white, 15, ui::FontWeight::w600),
                                                                                     .maxLines = 1,
                                                                                     .overflow = ui::TextOverflow::ellipsis}),
                                                                   ui::Text::create({.data = subtitle,
                                                                                     .style = style(KorvelPalette::muted, 11),
                                                                                     .maxLines = 1,
                                                                                     .overflow = ui::TextOverflow::ellipsis})}})}),
                           ui::Checkbox::create({.value = ticked,
                                                 .onChanged = [onChanged](bool on) { onChanged(on); },
                                                 .activeColor = KorvelPalette::accent})}})});
    // A tap on the row asks for the opposite of the tick it was built with. Two quick taps before
    // a rebuild both send the same value, which toggle accepts without adding the program twice.
    return pressable({.onPressed = [onChanged, ticked] { onChanged(!ticked); }, .ringRadius = 12}, std::move(content));
  }

  ui::WidgetPtr footer(const l10n::Localizations& texts) {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::WidgetList children{ui::Divider::create({.height = 1, .color = SettingsColors::divider})};
    // Both conditions are needed. The flag alone would leave the message up after a program is
    // ticked, and the empty list alone would show it before Done was ever pressed. The flag is not
    // reset, so unticking the last program brings the message back.
    if (_pressedDoneEmpty && _picked.empty()) {
      children.push_back(ui::Padding::create(
          {.padding = ui::EdgeInsets::only({.left = 16, .top = 10, .right = 16}),
           .child = ui::Text::create({.key = keyed(AppRoutePresetEditorPage::kPickRequiredKey),
                                      .data = texts.tr("app_routes_pick_required"),
                                      .style = style(KorvelPalette::danger, 13, ui::FontWeight::w600),
                                      .textAlign = ui::TextAlign::center})}));
    }
    // Counts every pick, including programs that the search hides or that are not installed. Three
    // picks put 3 in the label.
    const std::string label = texts.tr("app_routes_done") + " · " +
                              texts.tr("app_routes_selected", l10n::Args::positional({std::to_string(_picked.size())}));
    children.push_back(ui::Padding::create(
        {.padding = ui::EdgeInsets::fromLTRB(16, 10, 16, 16),
         .child = TvFocusRing::create(
             {.borderRadius = 26,
              .child = ui::SizedBox::create(
                  {.height = 52,
                   .child = ui::FilledButton::create(
                       {.key = keyed(AppRoutePresetEditorPage::kDoneKey),
                        .onPressed = [weak] {
                          // The button stays enabled with nothing picked, since pressing it then
                          // is what brings up the message.
                          if (auto state = shown(weak)) state->done();
                        },
                        .style = {.backgroundColor = KorvelPalette::accentFace,
                                  .foregroundColor = KorvelPalette::white,
                                  .cornerRadius = 26},
                        .child = ui::Row::create(
                            {.mainAxisAlignment = ui::MainAxisAlignment::center,
                             .mainAxisSize = ui::MainAxisSize::min,
                             .children = {ui::Icon::create({.icon = ui::Icons::check, .size = 20, .color = KorvelPalette::white}),
                                          ui::SizedBox::create({.width = 8}),
                                          ui::Flexible::create({.child = ui::Text::create(
                                                                    {.data = label,
                                                                     .style = style(KorvelPalette::white, 15, ui::FontWeight::w700),
                                                                     .maxLines = 1,
                                                                     .overflow = ui::TextOverflow::ellipsis})})}})})})})}));
    // The minimum height leaves the rest of the page to the program list, which shrinks when the
    // message appears.
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(children)});
  }

  std::shared_ptr<ui::TextEditingController> _name = std::make_shared<ui::TextEditingController>();
  std::shared_ptr<ui::TextEditingController> _search = std::make_shared<ui::TextEditingController>();
  bool _nameSet = false;
  // Program keys in the order they were picked; toggle keeps them free of repeats.
  std::vector<std::string> _picked;
  // Empty until the first build after loading, and unchanged from then on.
  std::optional<std::vector<std::string>> _pickedAtOpen;
  // Names by program key. It may hold entries for programs that are no longer picked.
  std::map<std::string, std::string> _labels;
  // Either "bypass", "allowlist" or a value given by the opener or preset; nullopt means no mode
  // is chosen.
  std::optional<std::string> _selectedMode;
  // Empty until loading ends; after a failed load it holds an empty list, not nullopt.
  std::optional<std::vector<InstalledAppInfo>> _apps;
  bool _loaded = false;
  std::string _query;
  bool _pressedDoneEmpty = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> AppRoutePresetEditorPage::createState() const {
  return std::make_shared<AppRoutePresetEditorState>();
}

}  // namespace korvel::app
