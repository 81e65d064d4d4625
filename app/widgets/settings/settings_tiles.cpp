/*
 * Builds the settings kit's widgets: each build() turns its props into a fresh toolkit tree and
 * keeps nothing between builds. Larger pieces are made of smaller ones, so a bento tile holds an
 * icon badge and a pill, and a pill's look is decided in one place. The file-local helpers supply
 * the shared text style, card surface, reading-side chevron and spacer test. Taps travel the other
 * way: the props' callbacks go to pressable, TextByIconTile or the Switch, and the owner must
 * build again with new props before a change shows.
 */
#include "app/widgets/settings/settings_tiles.h"

#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/text_by_icon_tile.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Sets the app's font family, so texts in the kit that take their style from here differ only in
// colour, size and weight; regular weight applies when none is named.
ui::TextStyle kitStyle(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// A caller that also draws a press ring must give it the same radius, or the ring leaves the
// card's corners; SettingsBentoTile uses 16 for both.
ui::BoxDecoration cardDecoration(double radius) {
  return ui::BoxDecoration{.color = SettingsColors::card,
                           .border = ui::Border::all({.color = SettingsColors::outline}),
                           .borderRadius = ui::BorderRadius::circular(radius)};
}

// The chevron that points on, towards the row's end: left in a right-to-left page.
ui::WidgetPtr chevron(ui::BuildContext& context) {
  // Without a Directionality above it the chevron falls back to left-to-right instead of failing.
  const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) == ui::TextDirection::rtl;
  return ui::Icon::create({.icon = rtl ? AppIcons::chevronLeft : ui::Icons::chevronRight, .size = 20,
                           .color = KorvelPalette::muted});
}

// A null child counts as a spacer too, so what passes this test can be used without a null check.
// The test goes by type, not by look: an empty Container or a Padding used as a gap is kept as an
// entry and gets a divider.
bool isPlainSpacer(const ui::WidgetPtr& widget) {
  if (!widget) return true;
  if (dynamic_cast<const ui::Spacer*>(widget.get()) != nullptr) return true;
  // The box's size plays no part: a SizedBox 40 high without a child is a spacer, while the same
  // box around an entry is not.
  const auto* box = dynamic_cast<const ui::SizedBox*>(widget.get());
  return box != nullptr && !box->props.child;
}

}  // namespace

ui::WidgetPtr SettingsSectionHeader::build(ui::BuildContext& context) const {
  // The language goes along with the title because capitals depend on it: Turkish, for one, writes
  // the capital of i with a dot.
  const std::string language = ui::Localizations::of(context).languageCode();
  ui::TextStyle style = kitStyle(KorvelPalette::muted, 11, ui::FontWeight::w700);
  style.letterSpacing = 1.2;
  return ui::Padding::create(
      {.padding = ui::EdgeInsetsDirectional::only({.start = 4, .top = 4, .end = 4, .bottom = 8}),
       .child = ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart,
                                   .child = ui::Text::create({.data = upperCased(props.title, language),
                                                              .style = style,
                                                              .maxLines = 1,
                                                              .overflow = ui::TextOverflow::ellipsis})})});
}

// The corner radius grows with the box, so both sizes keep the same shape: 36 * 0.3 = 10.8 for an
// entry and 32 * 0.3 = 9.6 for a bento tile.
ui::WidgetPtr SettingsIconBadge::build(ui::BuildContext&) const {
  return ui::Container::create(
      {.decoration = ui::BoxDecoration{.color = SettingsColors::badgeFill,
                                       .border = ui::Border::all({.color = SettingsColors::outline}),
                                       .borderRadius = ui::BorderRadius::circular(props.boxSize * 0.3)},
       .width = props.boxSize,
       .height = props.boxSize,
       .child = ui::Center::create({.child = ui::Icon::create({.icon = props.icon, .size = props.iconSize,
                                                               .color = props.color})})});
}

ui::WidgetPtr SettingsPillBadge::build(ui::BuildContext&) const {
  // One colour drives the whole pill: full strength for the text, 45% for the border and 16% for
  // the fill. A new state therefore needs only a new colour here.
  const ui::Color color = props.highlighted ? SettingsColors::green : SettingsColors::blue;
  // The limit of 160 covers the whole pill. Padding takes 2 * 8 and the border 2 * 1, which leaves
  // 142 for the text before the ellipsis sets in. The radius of 999 is far more than half the
  // height, so the ends come out fully round.
  return ui::ConstrainedBox::create(
      {.constraints = ui::BoxConstraints{.maxWidth = 160},
       .child = ui::Container::create(
           {.padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3}),
            .decoration = ui::BoxDecoration{.color = color.withOpacity(0.16),
                                            .border = ui::Border::all({.color = color.withOpacity(0.45)}),
                                            .borderRadius = ui::BorderRadius::circular(999)},
            .child = ui::Text::create({.data = props.text,
                                       .style = kitStyle(color, 11, ui::FontWeight::w700),
                                       .maxLines = 1,
                                       .overflow = ui::TextOverflow::ellipsis})})});
}

// The row takes only the width of its content, since it stands as the trailing element beside an
// entry's texts and must leave them the rest.
ui::WidgetPtr SettingsTrailingPillWithChevron::build(ui::BuildContext& context) const {
  return ui::Row::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .children = {SettingsPillBadge::create({.text = props.text, .highlighted = props.highlighted}),
                    ui::SizedBox::create({.width = 4}), chevron(context)}});
}

ui::WidgetPtr SettingsBentoTile::build(ui::BuildContext&) const {
  ui::WidgetList top{SettingsIconBadge::create({.icon = props.icon,
                                                .color = props.color,
                                                .boxSize = SettingsIconBadge::kTileBox,
                                                .iconSize = SettingsIconBadge::kTileIcon}),
                     ui::SizedBox::create({.width = 8})};
  // The badge and gap keep their width and Expanded takes what is left. Align loosens that width,
  // so a short pill stays small at the end, while a long one is held to the space left and
  // ellipsised instead of overflowing the row.
  top.push_back(ui::Expanded::create(
      {.child = ui::Align::create({.alignment = ui::AlignmentDirectional::centerEnd,
                                   .child = SettingsPillBadge::create(
                                       {.text = props.pillText, .highlighted = props.pillHighlighted})})}));
  // The column is as tall as its content, so two tiles side by side can differ in height when one
  // title or subtitle wraps further. Stretching gives the top row and the texts the full inner
  // width.
  ui::WidgetPtr body = ui::Container::create(
      {.padding = ui::EdgeInsets::all(14),
       .decoration = cardDecoration(16),
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::Row::create({.children = std::move(top)}), ui::SizedBox::create({.height = 12}),
                         ui::Text::create({.data = props.title,
                                           .style = kitStyle(KorvelPalette::white, 14, ui::FontWeight::w700),
                                           .maxLines = 3,
                                           .overflow = ui::TextOverflow::ellipsis}),
                         ui::SizedBox::create({.height = 4}),
                         ui::Text::create({.data = props.subtitle,
                                           .style = kitStyle(KorvelPalette::muted, 12),
                                           .maxLines = 5,
                                           .overflow = ui::TextOverflow::ellipsis})}})});
  // The whole card is wrapped, pill and badge included; neither has a tap handler of its own. The
  // ring radius repeats the card's 16.
  return pressable({.onPressed = props.onTap, .ringRadius = 16}, std::move(body));
}

// Copies the kept pointers into a new list and leaves the input as it was: {gap, A, Spacer, B}
// gives {A, B}. A list of spacers alone gives an empty one.
ui::WidgetList SettingsGroupCard::entriesOf(const ui::WidgetList& children) {
  ui::WidgetList entries;
  for (const ui::WidgetPtr& child : children) {
    if (!isPlainSpacer(child)) entries.push_back(child);
  }
  return entries;
}

ui::WidgetPtr SettingsSectionCard::build(ui::BuildContext&) const {
  // Unlike the group card this one passes its children on unfiltered, so SizedBox gaps between
  // them keep their effect and no dividers are added.
  return ui::Container::create(
      {.key = props.key,
       .padding = ui::EdgeInsets::all(16),
       .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                       .border = ui::Border::all({.color = SettingsColors::outline}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = props.children})});
}

ui::WidgetPtr SettingsGroupCard::build(ui::BuildContext&) const {
  ui::WidgetList column;
  for (const ui::WidgetPtr& entry : entriesOf(props.children)) {
    // The divider goes in before an entry, and an empty column marks the first one. So three
    // entries give five children (entry, line, entry, line, entry), with no line at either end.
    // This holds only because the spacers were removed beforehand.
    if (!column.empty()) {
      // The indent is 16 + 36 + 12 = 64, measured from the start side, so it moves to the right in
      // a right-to-left page. The line has a height but no width and fills what the stretched
      // column leaves it.
      column.push_back(ui::Padding::create(
          {.padding = ui::EdgeInsetsDirectional::only({.start = kDividerIndent}),
           .child = ui::Container::create({.color = SettingsColors::divider, .height = 1})}));
    }
    column.push_back(entry);
  }
  // Clipping cuts whatever the entries paint at the first and last corners to the card's curve.
  return ui::Container::create(
      {.decoration = cardDecoration(16),
       .clipBehavior = ui::Clip::antiAlias,
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(column)})});
}

ui::WidgetPtr SettingsSwitchTile::build(ui::BuildContext&) const {
  const bool on = props.value.value_or(false);
  // The tap handler captures copies of the callback and the value, not this widget, so it stays
  // valid after the widget has been replaced. The value is the one from this build: two taps on an
  // entry that is off, with no rebuild between them, both report true. Without onChanged the entry
  // and the switch both get an empty callback.
  const std::function<void(bool)> changed = props.onChanged;
  return TextByIconTile::create(
      {.title = props.title,
       .subtitle = props.subtitle,
       .onPressed = changed ? std::function<void()>([changed, on] { changed(!on); }) : std::function<void()>(),
       .leadingBadge = SettingsIconBadge::create({.icon = props.icon, .color = SettingsColors::blue}),
       .trailing = ui::Switch::create({.key = props.switchKey,
                                       .value = on,
                                       .onChanged = changed,
                                       .activeColor = SettingsColors::green})});
}

ui::WidgetPtr ProfileActionPill::build(ui::BuildContext&) const {
  ui::WidgetPtr body = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10}),
       .decoration = ui::BoxDecoration{.color = SettingsColors::badgeFill,
                                       .border = ui::Border::all({.color = SettingsColors::outline}),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Row::create(
           {.mainAxisAlignment = ui::MainAxisAlignment::center,
            .children = {ui::Icon::create({.icon = props.icon, .size = 16, .color = KorvelPalette::caption}),
                         ui::SizedBox::create({.width = 6}),
                         ui::Flexible::create({.child = ui::Text::create(
                                                   {.data = props.label,
                                                    .style = kitStyle(KorvelPalette::white, 13, ui::FontWeight::w600),
                                                    .maxLines = 1,
                                                    .overflow = ui::TextOverflow::ellipsis})})}})});
  return pressable({.onPressed = props.onTap, .ringRadius = 12}, std::move(body));
}

}  // namespace korvel::app
