/*
 * Lays out one message as a column: the text bubble first, then a card for each of its actions.
 * The role decides both the side and the colour of the bubble. The column stretches its children,
 * so cards take the full width while Align lets the bubble keep its own.
 */
#include "app/features/assistant/cards/zel_message_bubble.h"

#include <string>
#include <utility>

#include "app/features/assistant/cards/zel_card_look.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace look = zel_card_look;

ui::WidgetPtr ZelMessageBubble::build(ui::BuildContext&) const {
  const ZelMessage& m = props.message;
  const bool mine = m.role == "user";
  ui::WidgetList children;
  children.push_back(ui::Align::create(
      {.alignment = mine ? ui::AlignmentDirectional::centerEnd : ui::AlignmentDirectional::centerStart,
       .child = ui::Container::create(
           {.key = ui::ValueKey<std::string>::make(std::string(kBubbleKey) + "_" + m.id),
            .padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 8}),
            .decoration = ui::BoxDecoration{.color = mine ? look::userBubble : look::assistantBubble,
                                            .borderRadius = ui::BorderRadius::circular(14)},
            .margin = ui::EdgeInsets::symmetric({.vertical = 4}),
            .child = ui::Text::create(
                {.data = m.text, .style = ui::TextStyle{.color = look::text, .fontSize = 14}})})}));
  for (const ZelActionPtr& action : m.actions) {
    // Each card starts from a fresh copy of the shared props, since the key and action are set per
    // card and the copy is then moved away.
    ZelActionCardProps card = props.card;
    // Keyed by action id, so a card's state, with its listener and expiry timer, stays with its
    // action when the cards around it change.
    card.key = ui::ValueKey<std::string>::make("zel_action_" + action->id);
    card.action = action;
    children.push_back(ZelActionCard::create(std::move(card)));
  }
  return ui::Column::create({.key = props.key,
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(children)});
}

}  // namespace korvel::app
