/*
 * Draws the closed field of a split destination and opens the picker when it is tapped. build()
 * first settles which of two faces to show: a coloured request to choose, or the current choice
 * with its sign, label and warning. It then either dims that face, when the field is disabled, or
 * wraps it in a pressable. The field keeps no state of its own: a picked value goes to onChanged,
 * and the new choice appears once the owner builds the field again with that value.
 */
#include "app/widgets/split_pickers/split_destination_field.h"

#include <memory>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/split_pickers/split_destination_picker.h"
#include "app/widgets/split_pickers/split_picker_style.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using split_pickers::face;

namespace {

// The order of the checks sets the priority. A choice with a warning gets the amber sign even when
// it has a service, so a down exit shows the warning instead of its flag. Choices without a
// service fall through to their own icon, red when marked as danger.
ui::WidgetPtr leadingSign(const SplitDestination& choice) {
  if (choice.warning) return ui::Icon::create({.icon = AppIcons::warning, .size = 20, .color = split_pickers::kAmber});
  if (choice.service) {
    return ServicePlaceFlag::create({.countryCode = splitDestinationFlagOf(*choice.service),
                                     .placeName = choice.label,
                                     .size = SplitDestinationField::kFlagSize});
  }
  return ui::Icon::create(
      {.icon = choice.icon, .size = 20, .color = choice.danger ? split_pickers::kRed : split_pickers::kTeal});
}

// The box shared by both faces. The border colour is the one difference between them, so the field
// keeps its shape when a choice is made.
ui::WidgetPtr frame(ui::Color border, ui::WidgetPtr child) {
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::white.withOpacity(0.04),
                                      .border = ui::Border::all(ui::BorderSide{.color = border, .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
      .child = std::move(child),
  });
}

}  // namespace

ui::WidgetPtr SplitDestinationField::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  const SplitDestinationFieldProps& p = props;
  ui::WidgetPtr shown;
  // Checked before the value is looked up. splitDestinationShown falls back to the first choice
  // for an unknown value, so without this branch an open question would look like an answer.
  if (p.notChosen) {
    // One tone colours the border, both icons, the label and the line below: amber at first, red
    // when the owner asks for the field to stand out.
    const ui::Color tone = p.highlight ? split_pickers::kRed : split_pickers::kAmber;
    shown = ui::Column::create({
        .mainAxisSize = ui::MainAxisSize::min,
        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
        .children = {frame(tone, ui::Row::create({.children = {
                                                      ui::Icon::create({.icon = AppIcons::touchApp, .size = 20, .color = tone}),
                                                      ui::SizedBox::create({.width = 10}),
                                                      ui::Expanded::create({.child = ui::Text::create(
                                                                                {.data = texts.tr("location_split_choose_destination"),
                                                                                 .style = face(14, tone, ui::FontWeight::w600),
                                                                                 .maxLines = 1,
                                                                                 .overflow = ui::TextOverflow::ellipsis})}),
                                                      ui::Icon::create({.icon = ui::Icons::arrowDropDown, .size = 22, .color = tone}),
                                                  }})),
                     ui::SizedBox::create({.height = 4}),
                     ui::Text::create({.data = texts.tr("location_split_not_chosen"), .style = face(12, tone)})},
    });
  } else {
    // Null when there are no choices. The frame is then drawn with just the arrow, which is why
    // both uses of `choice` below are guarded.
    const SplitDestination* choice = splitDestinationShown(p.choices, p.value);
    ui::WidgetList lines;
    if (choice) {
      lines.push_back(ui::Text::create({.data = choice->label,
                                        .style = face(14, choice->danger ? split_pickers::kRed : KorvelPalette::white,
                                                      choice->danger ? ui::FontWeight::w700 : ui::FontWeight::w600),
                                        .maxLines = 1,
                                        .overflow = ui::TextOverflow::ellipsis}));
      if (choice->warning) {
        lines.push_back(ui::Text::create({.data = *choice->warning,
                                          .style = face(12, split_pickers::kAmber),
                                          .maxLines = 2,
                                          .overflow = ui::TextOverflow::ellipsis}));
      }
    }
    ui::WidgetList row;
    if (choice) {
      row.push_back(leadingSign(*choice));
      row.push_back(ui::SizedBox::create({.width = 10}));
    }
    // Expanded gives the text the width left between sign and arrow, so a long label ends in an
    // ellipsis and doesn't push the arrow out. It is added even without lines, which keeps the
    // arrow at the right edge.
    row.push_back(ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                      .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                      .children = std::move(lines)})}));
    row.push_back(ui::Icon::create({.icon = ui::Icons::arrowDropDown, .size = 22, .color = KorvelPalette::muted}));
    shown = frame(KorvelPalette::white.withOpacity(0.12), ui::Row::create({.children = std::move(row)}));
  }
  // Returns before the pressable is made, so a disabled field takes no taps at all. This holds for
  // both faces.
  if (!p.enabled) return ui::Opacity::create({.opacity = 0.5, .child = std::move(shown)});
  return pressable({.onPressed =
                        [&context, p] {
                          toolkit::async::Future<std::optional<std::string>> picked = pickSplitDestination(
                              context, {.choices = p.choices,
                                        .value = p.value,
                                        .onOpenSettings = p.onOpenSettings,
                                        .settingsServiceId = p.settingsServiceId});
                          // The picker answers later, so the handler keeps its own copy of
                          // onChanged and nothing else of the field.
                          picked.onComplete([onChanged = p.onChanged](const auto& done) {
                            if (done.hasError() || !onChanged) return;
                            const std::optional<std::string>& value = done.value();
                            // Tests whether there is a value, not whether it is empty. Closing the
                            // picker without a choice changes nothing, while "" is a real choice
                            // (off) and is passed on.
                            if (value) onChanged(*value);
                          });
                        },
                    .ringRadius = 12},
                   std::move(shown));
}

}  // namespace korvel::app
