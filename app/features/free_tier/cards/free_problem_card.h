#pragma once

// FreeProblemCard: a failed free connect, the signed-out state or a refused free order: the
// message (shown as given, announced when it changes) and the buttons that fit the error's
// reason. A button shows only when its action is given; without an error no button shows.
//
//   FreeProblemCard::create({.message = error.describe(caps, texts), .error = error,
//                            .onTakeover = takeover, .onRetry = retry, ...})

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/free_tier/free_vpn_error.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

enum class FreeProblemAction { notifications, takeover, signIn, shared, compare, retry };

struct FreeProblemCardProps {
  toolkit::ui::KeyRef key;
  std::string message;
  std::optional<FreeVpnError> error;
  std::function<void()> onTakeover;
  std::function<void()> onEnableNotifications;
  std::function<void()> onShared;
  std::function<void()> onCompare;
  std::function<void()> onSignIn;
  std::function<void()> onRetry;
};

// The buttons the card shows, in order: enable notifications (notifications required), connect
// here (session on another device), sign in (sign-in required), try shared (the error suggests
// an upgrade), compare (suggests an upgrade, or another device holds the session), retry (any
// reason but another device, sign-in and notifications); each only with its action.
std::vector<FreeProblemAction> freeProblemActions(const FreeProblemCardProps& props);
// The same for a card given every action.
std::vector<FreeProblemAction> freeProblemActions(const FreeVpnError& error);

// The element key of an action's button ("free-takeover", "free-problem-retry", ...).
std::string freeProblemActionKey(FreeProblemAction action);

class FreeProblemCard final
    : public toolkit::ui::PropsWidget<FreeProblemCard, toolkit::ui::StatelessWidget, FreeProblemCardProps> {
 public:
  static constexpr const char* kKey = "free-problem";
  static constexpr const char* kTextKey = "free-problem-text";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
