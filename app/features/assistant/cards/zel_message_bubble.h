#pragma once

// ZelMessageBubble: one message of the assistant's conversation in the panel's list: the
// user's at the trailing side, every other role's at the leading side, each in a rounded
// bubble of its own colour, followed by one ZelActionCard per action of the message in the
// message's order (each card shows the controller's newest form of its action).
//
//   ZelMessageBubble::create({.message = m, .card = {.controller = &zel, .noticeIds = &ids, ...}})
//
// `card` holds what every card of the message shares (its action is set per card).

#include "app/features/assistant/cards/zel_action_card.h"
#include "app/features/assistant/models/zel_message.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ZelMessageBubbleProps {
  toolkit::ui::KeyRef key;
  ZelMessage message;
  ZelActionCardProps card;
};

class ZelMessageBubble final
    : public toolkit::ui::PropsWidget<ZelMessageBubble, toolkit::ui::StatelessWidget, ZelMessageBubbleProps> {
 public:
  // The bubble's key: "zel_bubble_" followed by the message id.
  static constexpr const char* kBubbleKey = "zel_bubble";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
