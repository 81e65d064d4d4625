/*
 * Works from its props alone: build turns the count into text with countText, wraps it in a
 * decorated box and keeps nothing between builds. A count of zero is drawn as "0", so whoever
 * places the badge decides when it shows.
 */
#include "app/features/assistant/voice/trigger/zel_unread_badge.h"

#include "app/features/assistant/voice/controls/zel_voice_look.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Only the upper end is capped: 9 gives "9" and 10 gives "9+".
std::string ZelUnreadBadge::countText(int count) { return count >= 10 ? "9+" : std::to_string(count); }

ui::WidgetPtr ZelUnreadBadge::build(ui::BuildContext&) const {
  // Radius 10 is half the minimum side of 20, so a single digit sits in a circle. The factors of 1
  // shrink Center to its text; without them it would take the room its parent offers.
  return ui::Container::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsets::symmetric({.horizontal = 5}),
       .decoration = ui::BoxDecoration{.color = zel_voice_look::listeningRed,
                                       .border = ui::Border::all({.color = zel_voice_look::white, .width = 1.5}),
                                       .borderRadius = ui::BorderRadius::circular(10)},
       .constraints = ui::BoxConstraints{.minWidth = 20, .minHeight = 20},
       .child = ui::Center::create(
           {.widthFactor = 1,
            .heightFactor = 1,
            .child = ui::Text::create({.data = countText(props.count),
                                       .style = ui::TextStyle{.color = zel_voice_look::white,
                                                              .fontSize = 11,
                                                              .fontWeight = ui::FontWeight::w700},
                                       // "9+" reads the same way in a right-to-left language.
                                       .textDirection = ui::TextDirection::ltr})})});
}

}  // namespace korvel::app
