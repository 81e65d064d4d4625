#pragma once

// FreeProblemCard: what the home screen shows when a free connect failed: the error's text
// and the choices that fit the error.
//
//   std::vector<FreeProblemAction> offered = freeProblemActions(error);
//   FreeProblemCard::create({.text = error.describe(caps, texts), .error = error, .onRetry = retry, ...})

#include <functional>
#include <string>
#include <vector>

#include "app/features/free_tier/free_vpn_error.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

enum class FreeProblemAction { takeover, notifications, signIn, shared, compare, retry };

// In the order the card shows them: connect here for a session on another device;
// notifications when they are required; sign in when it is required; try shared for the
// reasons that a shared plan solves; compare when the error suggests an upgrade or the
// session is on another device; retry unless the session is on another device, sign-in is
// needed or notifications are required.
std::vector<FreeProblemAction> freeProblemActions(const FreeVpnError& error);

// The element key of an action's button ("free-problem-retry", ...).
std::string freeProblemActionKey(FreeProblemAction action);

struct FreeProblemCardProps {
  toolkit::ui::KeyRef key;
  std::string text;
  FreeVpnError error;
  std::function<void()> onTakeover;
  std::function<void()> onNotifications;
  std::function<void()> onShared;
  std::function<void()> onCompare;
  std::function<void()> onSignIn;
  std::function<void()> onRetry;
};

class FreeProblemCard final
    : public toolkit::ui::PropsWidget<FreeProblemCard, toolkit::ui::StatelessWidget, FreeProblemCardProps> {
 public:
  static constexpr const char* kKey = "free-problem-card";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
