/*
 * Builds the strip from the inside out: a row of icon, title, action label and close button, a
 * tinted face around it, then the tap target and the width limit. The title, the width limit and
 * the report reason are shared with the down card, so both forms say the same and are counted
 * alike. Tapping the strip runs onTap, while the close button has its own callback, onDismiss.
 */
#include "app/widgets/split_exit/split_exit_strip.h"

#include <limits>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/split_exit/split_exit_down_card.h"
#include "app/widgets/split_exit/split_exit_notices.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using detail::SplitExitPalette::amber;

namespace {

// Used for the corners of the face and for the focus ring, so that the ring follows the border.
constexpr double kRadius = 14;

}  // namespace

ui::WidgetPtr SplitExitStrip::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Only the title is flexible, and it gives way first when space is short. At the full width of
  // 420 the side padding takes 24 and the icon, gaps and close button 66, which leaves 330, less
  // the border, for the title and the label. The label is plain text without a callback, since the
  // strip around it takes the tap.
  ui::WidgetPtr row = ui::Row::create({.children = {
      ui::Icon::create({.icon = AppIcons::alternateRoute, .size = 18, .color = amber}),
      ui::SizedBox::create({.width = 8}),
      ui::Expanded::create({.child = detail::splitExitText(splitExitDownTitle(context, props.exits), 13,
                                                           KorvelPalette::white, ui::FontWeight::w600, 1)}),
      ui::SizedBox::create({.width = 8}),
      detail::splitExitText(texts.tr("split_exit_card_button"), 13, amber, ui::FontWeight::w700, 1),
      ui::SizedBox::create({.width = 4}),
      detail::CloseButton::create({.onPressed = props.onDismiss, .size = 28}),
  }});
  ui::WidgetPtr face = ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
      .decoration = ui::BoxDecoration{.color = amber.withOpacity(0.08),
                                      .border = ui::Border::all(ui::BorderSide{.color = amber.withOpacity(0.5), .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kRadius))},
      .child = std::move(row),
  });
  // The width limit lies outside the tap target, so the area that reacts is no wider than the face
  // that is drawn.
  ui::WidgetPtr strip = ui::ConstrainedBox::create({
      .key = ui::ValueKey<std::string>::make(kKey),
      .constraints = ui::BoxConstraints(0, SplitExitDownCard::kMaxWidth, 0, std::numeric_limits<double>::infinity()),
      .child = pressable({.onPressed = props.onTap, .ringRadius = kRadius}, std::move(face)),
  });
  return detail::splitExitNotices(std::move(strip), props.exits, SplitExitDownCard::kReason);
}

}  // namespace korvel::app
