// The custom preset page: the name and targets fields, the format help, the save button and
// the built-in presets as chips that add their targets to the field.

#include "app/pages/settings/custom_preset/custom_preset_page.h"

#include <any>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/settings/custom_preset/custom_preset_targets.h"
#include "app/services/split_exits/split_tunnel_presets.h"
#include "app/services/split_tunnel/validation/split_target_validation.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/texts.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Equal names give equal keys, so a test can find a widget by making its own key from the same
// constant.
ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// The examples of the hint and of the format help: reserved documentation names and
// addresses only.
constexpr const char* kExampleDomain = "example.com";
constexpr const char* kExampleWildcard = "*.example.org";
constexpr const char* kExampleAddress = "203.0.113.7";
constexpr const char* kExampleNetwork = "203.0.113.0/24";
constexpr const char* kExampleNetwork6 = "2001:db8::/32";

// A field error: its key and, for the invalid line, the line.
struct FieldError {
  // The localization key, not the finished message: errorText() translates it on each build, so
  // the message follows the language of that build.
  std::string key;
  // Fills the message's one placeholder. Left empty for messages that take no argument, which
  // makes errorText() choose the plain lookup.
  std::optional<std::string> argument;
};

// Without `bold` the weight is left unset instead of being forced to normal, so this style says
// nothing about it.
ui::WidgetPtr plainText(std::string text, ui::Color color, double size, bool bold = false) {
  return ui::Text::create({.data = std::move(text),
                           .style = ui::TextStyle{.color = color,
                                                  .fontSize = size,
                                                  .fontWeight = bold ? std::optional(ui::FontWeight::w700) : std::nullopt}});
}

// The two controllers hold what the user typed and the two errors hold the outcome of the last
// refused save. build() only reads them; applyChip() and save() change them inside setState so
// that the page is rebuilt. Typing or tapping a chip leaves the errors as they are until the next
// refused save replaces them.
class CustomPresetPageState final : public ui::State<CustomPresetPage> {
 public:
  void initState() override {
    if (const std::optional<TrafficPreset>& preset = widget().props.preset) {
      _name->setText(preset->name);
      // A copy, since the domains are appended to it and the widget's own preset must stay as the
      // opener gave it.
      std::vector<std::string> lines = preset->networks;
      lines.insert(lines.end(), preset->domains.begin(), preset->domains.end());
      _targets->setText(joinCustomPresetLines(lines));
    }
  }

  // Gives up this state's share of the controllers before the base class is disposed. Both
  // pointers are null afterwards, so save() and applyChip(), which use them unchecked, must not
  // run after this.
  void dispose() override {
    _name.reset();
    _targets.reset();
    ui::State<CustomPresetPage>::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const CustomPresetPageProps& p = widget().props;
    const bool editing = p.preset.has_value();

    ui::WidgetList actions;
    // Both conditions count: a delete action given without a preset shows no button, and neither
    // does a preset without an action.
    if (editing && p.onDelete) {
      actions.push_back(ui::IconButton::create({.key = key(CustomPresetPage::kDeleteKey),
                                                .icon = AppIcons::deleteOutline,
                                                .onPressed = [this] { requestDelete(); },
                                                .color = KorvelPalette::danger,
                                                .tooltip = texts.tr("location_split_delete"),
                                                .semanticLabel = texts.tr("location_split_delete")}));
    }

    ui::WidgetList children;
    // The length limit is applied through the field; save() itself only tests whether the name is
    // blank.
    children.push_back(ui::TextField::create(
        {.key = key(CustomPresetPage::kNameFieldKey),
         .controller = _name,
         .decoration = {.labelText = texts.tr("location_split_name"), .errorText = errorText(texts, _nameError)},
         .maxLength = CustomPresetPage::kMaxNameLength}));
    children.push_back(ui::SizedBox::create({.height = 16}));
    // Domains and addresses read left to right in every language.
    children.push_back(ui::Directionality::create(
        {.textDirection = ui::TextDirection::ltr,
         .child = ui::TextField::create({.key = key(CustomPresetPage::kTargetsFieldKey),
                                         .controller = _targets,
                                         .decoration = {.labelText = texts.tr("location_split_networks"),
                                                        .hintText = hintText(),
                                                        .errorText = errorText(texts, _targetsError)},
                                         .minLines = 8,
                                         .maxLines = 16,
                                         .autocorrect = false,
                                         .enableSuggestions = false,
                                         .keyboardType = ui::TextInputType::multiline,
                                         .textInputAction = ui::TextInputAction::newline})}));
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(formatHelp(texts));
    children.push_back(ui::SizedBox::create({.height = 20}));
    children.push_back(ui::Center::create({.child = PrimaryTextButton::create(
                                               {.key = key(CustomPresetPage::kSaveKey),
                                                .label = texts.tr("save"),
                                                .onPressed = [this] { save(); }})}));
    children.push_back(ui::SizedBox::create({.height = 24}));
    children.push_back(plainText(texts.tr("split_tunnel_quick_presets_label"), KorvelPalette::muted, 13, true));
    children.push_back(ui::SizedBox::create({.height = 10}));
    children.push_back(chips(texts));
    children.push_back(ui::SizedBox::create({.height = 32}));

    // The app bar stays in place while Expanded gives the remaining height to the scroll view, so
    // long content scrolls instead of overflowing. On wide windows the form stops at 820 and stays
    // centred at the top. `actions` and `children` are moved from here, so nothing may be added to
    // them later.
    return PrimaryBackground::create(
        {.child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create(
                               {.actions = std::move(actions),
                                .title = AppBarTitleText::create({.text = texts.tr(
                                                                      editing ? "location_split_edit_custom"
                                                                              : "location_split_custom")})}),
                           ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                     {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(20)),
                                                      .child = ui::Align::create(
                                                          {.alignment = ui::Alignment::topCenter,
                                                           .child = ui::ConstrainedBox::create(
                                                               {.constraints = {.maxWidth = 820},
                                                                .child = ui::Column::create(
                                                                    {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                     .children = std::move(children)})})})})})}})});
  }

 private:
  // One example per line, the same layout that joinCustomPresetLines() writes into the field.
  static std::string hintText() {
    return std::string(kExampleDomain) + "\n" + kExampleWildcard + "\n" + kExampleAddress + "\n" + kExampleNetwork +
           "\n" + kExampleNetwork6;
  }

  // No error gives no text, so the field shows no error line. With an argument the message names
  // it: the invalid line "bad_host" reads in English "Not a domain, address or network: bad_host".
  // Without one, the key alone is translated.
  static std::optional<std::string> errorText(const toolkit::l10n::Localizations& texts,
                                              const std::optional<FieldError>& error) {
    if (!error) return std::nullopt;
    if (error->argument) return texts.tr(error->key, toolkit::l10n::Args::positional({*error->argument}));
    return texts.tr(error->key);
  }

  ui::WidgetPtr formatHelp(const toolkit::l10n::Localizations& texts) const {
    // Captures `texts` by reference, which is fine because the rows are built before formatHelp()
    // returns. The example keeps its own width and the Flexible description wraps in what is left.
    // The dash belongs to the description, so it follows the direction of the page and not that of
    // the example.
    auto line = [&texts](std::string example, const char* descriptionKey) {
      // The example reads left to right inside a right-to-left line too.
      return ui::Padding::create(
          {.padding = ui::EdgeInsets::only({.top = 6}),
           .child = ui::Row::create(
               {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                .children = {ui::Text::create({.data = std::move(example),
                                               .style = ui::TextStyle{.color = KorvelPalette::caption,
                                                                      .fontSize = 13,
                                                                      .fontWeight = ui::FontWeight::w600},
                                               .textDirection = ui::TextDirection::ltr}),
                             ui::Flexible::create({.child = plainText(std::string(" \u2014 ") + texts.tr(descriptionKey),
                                                                      KorvelPalette::white, 13)})}})});
    };
    // Uses the same constants as the hint, so the two cannot drift apart. The IPv4 and the IPv6
    // network share one row because one description serves both.
    return ui::Container::create(
        {.key = key(CustomPresetPage::kFormatHelpKey),
         .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .border = ui::Border::all({.color = SettingsColors::outline}),
                                         .borderRadius = ui::BorderRadius::circular(12)},
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {plainText(texts.tr("location_split_format_title"), KorvelPalette::white, 14, true),
                           line(kExampleDomain, "location_split_format_domain"),
                           line(kExampleWildcard, "location_split_format_wildcard"),
                           line(kExampleAddress, "location_split_format_ip"),
                           line(std::string(kExampleNetwork) + " \u00b7 " + kExampleNetwork6, "location_split_format_subnet"),
                           ui::SizedBox::create({.height = 8}),
                           plainText(texts.tr("location_split_format_note"), KorvelPalette::muted, 12)}})});
  }

  // Recommended presets come first, then the quick ones. Two presets with the same id would get
  // the same key, so ids have to differ across both lists.
  ui::WidgetPtr chips(const toolkit::l10n::Localizations& texts) {
    ui::WidgetList chips;
    auto add = [&](const SplitTunnelPreset& preset) {
      // The callback runs long after this build, so it keeps its own copy of the id and
      // applyChip() looks the preset up again.
      const std::string id = preset.id;
      // The chip works as a button: the selected flag is ignored and no checkmark is drawn, so
      // each tap simply calls applyChip() again.
      chips.push_back(ui::ChoiceChip::create({.key = key(CustomPresetPage::kChipKeyPrefix + id),
                                              .label = ui::Text::create({.data = texts.tr(preset.nameKey)}),
                                              .onSelected = [this, id](bool) { applyChip(id); },
                                              .showCheckmark = false}));
    };
    for (const SplitTunnelPreset& preset : recommendedSplitTunnelPresets()) add(preset);
    for (const SplitTunnelPreset& preset : quickSplitTunnelPresets()) add(preset);
    return ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)});
  }

  // A chip adds the preset's targets below the normalised lines typed so far, and names the
  // preset after it while the name is blank.
  void applyChip(const std::string& id) {
    const SplitTunnelPreset* preset = findSplitTunnelPreset(id);
    // An id that matches no built-in preset leaves both fields as they are.
    if (!preset) return;
    // The name is translated at the moment of the tap and then becomes ordinary text, so a later
    // change of language does not alter it.
    const std::string name = ui::Localizations::of(context()).tr(preset->nameKey);
    setState([&] {
      // A name of spaces only counts as blank and is replaced. After the first chip the name is
      // filled, so a second chip adds its targets but keeps the first one's name.
      if (text::isBlank(_name->text())) _name->setText(name);
      // Typed "b.example, A.example." and a preset with a.example and c.example give b.example,
      // a.example, c.example: the typed order stays and the known target is not repeated. Invalid
      // pieces survive the rewriting, and the number of targets is not checked here; save() judges
      // both.
      _targets->setText(joinCustomPresetLines(mergeCustomPresetLines(customPresetLines(_targets->text()), preset->targets)));
    });
  }

  // The page deletes nothing itself. The action runs before the pop, so whatever it records is
  // already set when the opener learns that the page has closed. The pop carries no result, just
  // like going back, so the opener can tell the two apart only by its action having been called.
  void requestDelete() {
    // Calling an empty std::function throws, hence the test even though the button is built only
    // when there is an action.
    if (widget().props.onDelete) widget().props.onDelete();
    MyNavigator::pop(context());
  }

  // Checks both fields before deciding, so a blank name and a bad target are reported together and
  // not one after the other. Only when both pass is a preset built and the page closed with it.
  void save() {
    // Already normalised and without duplicates, so the limit below counts distinct targets and
    // not typed pieces.
    const std::vector<std::string> lines = customPresetLines(_targets->text());
    std::optional<FieldError> nameError;
    if (text::isBlank(_name->text())) nameError = FieldError{.key = "location_split_required"};
    std::optional<FieldError> targetsError;
    if (std::optional<CustomPresetTargetsError> error =
            customPresetTargetsError(lines, static_cast<std::size_t>(CustomPresetPage::kMaxTargets))) {
      // `line` is empty when the number of targets is the problem, and errorText() then uses the
      // message without an argument.
      targetsError = FieldError{.key = error->key, .argument = error->line};
    }
    if (nameError || targetsError) {
      // Both errors are replaced, also by none: if the name was corrected but a target is still
      // wrong, the old name error disappears.
      setState([&] {
        _nameError = std::move(nameError);
        _targetsError = std::move(targetsError);
      });
      return;
    }
    const std::optional<TrafficPreset>& edited = widget().props.preset;
    // Built anew, also when editing: only the id, name, networks and domains are filled, and the
    // other fields keep their defaults.
    TrafficPreset preset;
    preset.id = edited ? edited->id : newPresetId();
    preset.name = std::string(text::trim(_name->text()));
    SplitTargets split = splitTargets(lines);
    preset.networks = std::move(split.networks);
    preset.domains = std::move(split.domains);
    // The route's result travels as std::any, so the opener has to read it back as exactly
    // TrafficPreset.
    MyNavigator::pop(context(), std::any(std::move(preset)));
  }

  // "custom:" and the wall time in microseconds since the Unix epoch.
  static std::string newPresetId() {
    // Without a current executor the system clock is used, so an id can be made in either case.
    // With one, the time comes from its clock, which lets a test compare the id with the clock it
    // drives.
    const toolkit::async::Executor* executor = toolkit::async::Executor::current();
    const time::WallTime now = executor ? executor->clock().wallNow() : time::WallTime(std::chrono::system_clock::now());
    // One second after the epoch gives "custom:1000000". Ids differ only when they are made in
    // different microseconds; nothing here compares them with the ids of existing presets.
    return "custom:" +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count());
  }

  // Created with the state, so initState() can already fill them. Each build hands the same
  // controllers to the new text fields, which is how the typed text outlives a rebuild.
  std::shared_ptr<ui::TextEditingController> _name = std::make_shared<ui::TextEditingController>();
  std::shared_ptr<ui::TextEditingController> _targets = std::make_shared<ui::TextEditingController>();
  // Set only by a refused save() and read by build(); none means the field shows no error.
  std::optional<FieldError> _nameError;
  std::optional<FieldError> _targetsError;
};

}  // namespace

// The state class stays private to this file; callers only see the base type.
std::shared_ptr<ui::StateBase> CustomPresetPage::createState() const { return std::make_shared<CustomPresetPageState>(); }

}  // namespace korvel::app
