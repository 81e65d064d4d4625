/*
 * Draws one text button whose state follows from two inputs, `running` and `onPressed`. It holds
 * no state itself: the caller starts the run and passes `running` again when it begins and ends,
 * which changes the icon, the label and whether a tap is accepted.
 */
#include "app/pages/announcements/mark_all/inbox_mark_all_button.h"

#include "app/pages/announcements/icons/inbox_glyphs.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr InboxMarkAllButton::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // A run in progress turns taps off even when the caller still passes a callback, so a second run
  // cannot be started from here.
  const bool enabled = static_cast<bool>(props.onPressed) && !props.running;
  // Dimmed only when idle without a callback. While running the button is disabled but keeps the
  // normal colour: running = true gives enabled = false and still `caption`.
  const ui::Color color = enabled || props.running ? KorvelPalette::caption : KorvelPalette::dimCaption;
  ui::WidgetPtr lead;
  if (props.running) {
    lead = ui::CircularProgressIndicator::create({.color = color, .strokeWidth = 2, .size = 16});
  } else {
    // The icon's 18 and the indicator's 16 are close, so the label hardly shifts when one takes
    // the other's place.
    lead = ui::Icon::create({.icon = inbox_glyphs::doneAll, .size = 18, .color = color});
  }
  ui::WidgetPtr label = ui::Text::create(
      {.data = texts.tr(props.running ? "notification_mark_all_working" : "notification_mark_all_read"),
       .style = ui::TextStyle{.color = color, .fontSize = 14, .fontWeight = ui::FontWeight::w600}});
  // An empty std::function stands for "no callback" and is what disables the button.
  ui::WidgetPtr button = ui::TextButton::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .onPressed = enabled ? props.onPressed : std::function<void()>{},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .children = {std::move(lead), ui::SizedBox::create({.width = 8}), std::move(label)}})});
  return ui::Semantics::create({.liveRegion = props.running, .child = std::move(button)});
}

}  // namespace korvel::app
