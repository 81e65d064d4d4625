/*
 * Shows traffic presets in a modal bottom sheet and resolves a future with the id of the one that
 * was tapped. pickSplitPreset opens the sheet and raises its content above the keyboard; the state
 * filters the presets through splitPresetsMatching at each build and makes a row for each match.
 * The id prefix tested by isCustomSplitPreset decides a row's icon and how its entries are
 * counted, and it also feeds splitPresetPickable, which decides whether the row reacts to taps. A
 * tap pops the route with the preset's id.
 */
#include "app/widgets/split_pickers/split_preset_picker.h"

#include <memory>
#include <utility>

#include "app/localization/catalog_names.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/split_pickers/split_picker_style.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/text_input/search_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using split_pickers::face;

namespace {

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

class SplitPresetPickerState final : public ui::State<SplitPresetPicker> {
 public:
  // The controller was made by this state, so its life ends with it.
  void dispose() override { _query->dispose(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& texts = ui::Localizations::of(context);
    // Worked out once per build and shared by the rows, which use it to choose the translated
    // preset name.
    const std::string language = primaryLanguageSubtag(texts.languageCode());
    ui::WidgetList rows;
    // The matches are a temporary vector that lives only as long as this loop, so row must copy
    // whatever its tap handler needs later.
    for (const TrafficPreset& preset : splitPresetsMatching(widget().props.presets, _search)) {
      rows.push_back(row(texts, language, preset));
    }
    // The search field keeps its place at the top and the list scrolls in the remaining height.
    // Because the field takes focus at once, the keyboard can appear together with the sheet;
    // pickSplitPreset pads for it.
    return ui::Padding::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 16, 16, 0)),
        .child = ui::Column::create({
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::SearchField::create({.key = key(SplitPresetPicker::kSearchKey),
                                                  .controller = _query,
                                                  .hintText = texts.tr("location_split_search"),
                                                  .autofocus = true,
                                                  .onChanged = [this](const std::string& typed) {
                                                    // Guards against a change that arrives once the
                                                    // state has left the tree, when setState is not
                                                    // allowed.
                                                    if (!mounted()) return;
                                                    setState([&] { _search = lowerCasedName(typed); });
                                                  }}),
                         ui::SizedBox::create({.height = 8}),
                         ui::Expanded::create({.child = ui::ListView::create(
                                                   {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = 16})),
                                                    .children = std::move(rows)})})},
        }),
    });
  }

 private:
  // Builds the row's body first, then either dims it or makes it tappable, so both kinds share one
  // layout.
  ui::WidgetPtr row(const toolkit::l10n::Localizations& texts, const std::string& language, const TrafficPreset& preset) {
    const bool custom = isCustomSplitPreset(preset);
    // A custom preset is counted from its own lists, so 3 networks and 2 domains show as 5
    // targets. A catalogue preset shows its networkCount, and its lists are not consulted. The
    // cast gives both branches the same signed type.
    const std::int64_t counted =
        custom ? static_cast<std::int64_t>(preset.networks.size() + preset.domains.size()) : preset.networkCount;
    // The number is passed twice: as a double to select the plural form, and as text to fill the
    // "count" placeholder.
    const std::string count = texts.plural(custom ? "location_split_targets" : "location_split_prefixes",
                                           static_cast<double>(counted), {{"count", std::to_string(counted)}});
    ui::WidgetPtr body = ui::Container::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
        .child = ui::Row::create({.children = {
                                      ui::Icon::create({.icon = custom ? AppIcons::bookmark : AppIcons::globe,
                                                        .size = 22,
                                                        .color = split_pickers::kTeal}),
                                      ui::SizedBox::create({.width = 12}),
                                      ui::Expanded::create({.child = ui::Column::create(
                                                                {.mainAxisSize = ui::MainAxisSize::min,
                                                                 .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                 .children = {ui::Text::create({.data = preset.localizedName(language),
                                                                                                .style = face(15, KorvelPalette::white,
                                                                                                              ui::FontWeight::w600),
                                                                                                .maxLines = 1,
                                                                                                .overflow = ui::TextOverflow::ellipsis}),
                                                                              ui::SizedBox::create({.height = 2}),
                                                                              ui::Text::create({.data = count,
                                                                                                .style = face(12, KorvelPalette::muted),
                                                                                                .maxLines = 1})}})}),
                                  }}),
    });
    // Reached only by a catalogue preset whose networkCount is below 1. It stays listed but has no
    // gesture detector, so a tap on it does nothing.
    if (!splitPresetPickable(preset)) {
      return ui::Opacity::create({.key = key(SplitPresetPicker::kRowKeyPrefix + preset.id), .opacity = 0.45, .child = std::move(body)});
    }
    // Copied because preset refers into the temporary list in build, which is gone by the time the
    // row is tapped.
    const std::string id = preset.id;
    const std::function<void(const std::string&)> onPicked = widget().props.onPicked;
    // The body has no fill of its own; opaque hit testing makes the gaps between icon and text
    // tappable as well.
    return ui::GestureDetector::create({.key = key(SplitPresetPicker::kRowKeyPrefix + id),
                                        .onTap =
                                            [onPicked, id] {
                                              // An unset callback is skipped, since calling an
                                              // empty std::function throws.
                                              if (onPicked) onPicked(id);
                                            },
                                        .behavior = ui::HitTestBehavior::opaque,
                                        .child = std::move(body)});
  }

  // Lives in the state so that the typed text outlasts the rebuild caused by each keystroke.
  std::shared_ptr<ui::TextEditingController> _query = std::make_shared<ui::TextEditingController>();
  // The lower-cased filter text; while it is empty, every preset is listed.
  std::string _search;
};

}  // namespace

std::shared_ptr<ui::StateBase> SplitPresetPicker::createState() const { return std::make_shared<SplitPresetPickerState>(); }

// Starting rfind at position 0 allows a match only at the very beginning, without scanning the
// rest of the id. "custom:work" qualifies; "my-custom:work" and "Custom:work" do not.
bool isCustomSplitPreset(const TrafficPreset& preset) { return preset.id.rfind("custom:", 0) == 0; }

// A custom preset passes even when its lists are empty; only catalogue presets are held to their
// count.
bool splitPresetPickable(const TrafficPreset& preset) { return isCustomSplitPreset(preset) || preset.networkCount >= 1; }

// Returns copies in the original order and leaves the input untouched. It lower-cases the search
// itself, so callers may pass text as typed.
std::vector<TrafficPreset> splitPresetsMatching(const std::vector<TrafficPreset>& presets, const std::string& search) {
  const std::string wanted = lowerCasedName(search);
  // Without search text the whole list is returned, the presets that cannot be picked included.
  if (wanted.empty()) return presets;
  std::vector<TrafficPreset> shown;
  for (const TrafficPreset& preset : presets) {
    // The searchable fields are joined into one string. Name "Video", one translation "Filme" and
    // id "media" give "Video Filme media", so "film" matches, and so does "deo fil", which spans
    // two fields. Language codes are not added and cannot be searched for.
    std::string haystack = preset.name;
    for (const auto& [language, translated] : preset.names) haystack += " " + translated;
    haystack += " " + preset.id;
    // The joined text goes through the same lower-casing as the search, so both sides are folded
    // alike before they are compared.
    if (lowerCasedName(haystack).find(wanted) != std::string::npos) shown.push_back(preset);
  }
  return shown;
}

// Takes the presets by value and moves them into the builder, which keeps them for as long as the
// sheet may be rebuilt.
toolkit::async::Future<std::optional<std::string>> pickSplitPreset(ui::BuildContext& context,
                                                                   std::vector<TrafficPreset> presets) {
  // Taken from the opening context before the sheet exists, then reused by each run of the
  // builder.
  const double height = ui::MediaQuery::sizeOf(context).height * SplitPresetPicker::kHeightFraction;
  toolkit::async::Future<std::any> closed = ui::showModalBottomSheet(
      context, {.builder = [presets = std::move(presets), height](ui::BuildContext& sheet) -> ui::WidgetPtr {
                  // Read through the sheet's own context whenever the builder runs, so the bottom
                  // padding follows the keyboard as it appears and goes. Without it the keyboard
                  // would cover the lower rows.
                  const double keyboard = ui::MediaQuery::viewInsetsOf(sheet).bottom;
                  return ui::Padding::create(
                      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = keyboard})),
                       .child = ui::SizedBox::create(
                           {.height = height,
                            .child = SplitPresetPicker::create(
                                {.presets = presets,
                                 .onPicked = [&sheet](const std::string& id) { ui::Navigator::of(sheet).pop(std::any(id)); }})})});
                },
                .isScrollControlled = true,
                .backgroundColor = KorvelPalette::darkSurface,
                .topCornerRadius = 24});
  // The row tap pops a std::string inside a std::any, and the type requested here has to stay the
  // same as that one.
  return closed.then([](const std::any& result) { return ui::routeResultAs<std::string>(result); });
}

}  // namespace korvel::app
