/*
 * Builds the whole strip as one tappable surface: a gesture detector around a bordered, rounded
 * container, holding a row with the translated title and a chevron. It keeps no state, so what it
 * shows follows from the props and the ambient localizations at each build.
 */
#include "app/widgets/sharing/share_load_strip.h"

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr ShareLoadStrip::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // One opaque colour drives the strip: as it stands for title and chevron, at 0.35 opacity for
  // the border and at 0.10 for the fill, so changing it here recolours all of them together.
  constexpr ui::Color kTint{0xFF7FD8C8};
  // A caller's key wins over the fixed one, which lets several strips among the same siblings be
  // told apart. Opaque hit testing makes the empty space beside the title react to taps too, not
  // just the glyphs.
  return ui::GestureDetector::create(
      {.key = props.key ? props.key : ui::ValueKey<std::string>::make("share-load-strip"),
       .onTap = props.onTap,
       .behavior = ui::HitTestBehavior::opaque,
       .child = ui::Container::create(
           {.padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10}),
            .decoration = ui::BoxDecoration{.color = kTint.withOpacity(0.10),
                                            .border = ui::Border::all({.color = kTint.withOpacity(0.35)}),
                                            .borderRadius = ui::BorderRadius::circular(12)},
            .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 4})),
            .child = ui::Row::create(
                {.children = {ui::Expanded::create(
                                  {.child = ui::Text::create(
                                       {.data = texts.tr("share_load_title"),
                                        .style = ui::TextStyle{.color = kTint,
                                                               .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                               .fontSize = 14,
                                                               .fontWeight = ui::FontWeight::w600}})}),
                              ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 18, .color = kTint})}})})});
}

}  // namespace korvel::app
