/*
 * Draws a tinted, outlined card with a route icon beside a title and a note. The widget keeps no
 * state: a build takes the texts from the ambient localizations and picks the note by the owner in
 * its props, so a new language or owner shows with the next build.
 */
#include "app/widgets/settings/location_split/shared_split_notice.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/settings/settings_colors.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The blue of the settings kit, faint enough to read the note on.
constexpr ui::Color kTint{0x1F5B9BFF};
// The tint's own blue with a higher leading alpha byte: 0x47 is 71 of 255, about 28 %, against
// 0x1F, about 12 %, so the edge stands out from the fill.
constexpr ui::Color kTintOutline{0x475B9BFF};

// The weight defaults to regular, so the note leaves it out and the title asks for w600.
ui::TextStyle noticeStyle(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

}  // namespace

ui::WidgetPtr SharedSplitNotice::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // An owner that is present but empty counts as none; otherwise the owner's sentence would be
  // drawn with a gap where the name belongs.
  const std::string note = props.owner && !props.owner->empty()
                               ? texts.tr("split_shared_note_owner", {{"owner", *props.owner}})
                               : texts.tr("split_shared_note");
  // A key from the caller replaces the default one, which lets two notices stand side by side in
  // one column. Expanded gives the texts the width left after the icon and the gap, so a long note
  // wraps.
  return ui::Container::create(
      {.key = props.key ? props.key : ui::ValueKey<std::string>::make(kNoticeKey),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = kTint,
                                       .border = ui::Border::all({.color = kTintOutline}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Icon::create({.icon = AppIcons::alternateRoute, .size = 22, .color = SettingsColors::blue}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::Column::create(
                                                   {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = {ui::Text::create(
                                                                     {.data = texts.tr("split_shared_title"),
                                                                      .style = noticeStyle(KorvelPalette::white, 15,
                                                                                           ui::FontWeight::w600)}),
                                                                 ui::SizedBox::create({.height = 4}),
                                                                 ui::Text::create(
                                                                     {.data = note,
                                                                      .style = noticeStyle(KorvelPalette::muted, 13)})}})})}})});
}

}  // namespace korvel::app
