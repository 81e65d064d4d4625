#pragma once

// FreeCommunityPanel: the card inviting free-tier users to the community: the title
// "free_community_title", the text "free_community_text" and three text buttons in a
// wrapping row: "Telegram" (a fixed name, not translated) opening the chat,
// "free_community_invite" and "free_community_dismiss". A button without its handler is
// disabled.
//
//   FreeCommunityPanel::create({.onOpenChat = openChat, .onInvite = invite, .onDismiss = dismiss});

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct FreeCommunityPanelProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onOpenChat;
  std::function<void()> onInvite;
  std::function<void()> onDismiss;
};

class FreeCommunityPanel final
    : public toolkit::ui::PropsWidget<FreeCommunityPanel, toolkit::ui::StatelessWidget, FreeCommunityPanelProps> {
 public:
  static constexpr const char* kChatLabel = "Telegram";
  static constexpr const char* kChatKey = "free-community-chat";
  static constexpr const char* kInviteKey = "free-community-invite";
  static constexpr const char* kDismissKey = "free-community-dismiss";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
