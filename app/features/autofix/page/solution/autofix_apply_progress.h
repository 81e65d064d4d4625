#pragma once

// The progress of applying a fix, and the panel of its outcome.
//
// ApplyProgress, by phase: in checkout, an Outcome that asks the user to finish paying
// ("autofix-checkout-verify" verifies, "done" leaves); in notHelped, an Outcome in warning
// that offers another try, the assistant and, when given, the outside client
// ("autofix-open-rire"); in every other phase (applying, reconnecting) three lines with a
// step glyph each: applying, reconnecting, traffic flows.
// Outcome: a panel tinted with `color`: `icon` scaling in from 60 % when first shown, the
// bold title, the body text and the actions one under another.
//
//   ApplyProgress::create({.phase = controller.phase(), .reconnectTimeout = error == "reconnect_timeout",
//                          .onDone = close, .onRetry = start, .onVerify = verify, .onAskZel = askZel,
//                          .onOpenRire = rireEnabled ? openRire : nullptr})

#include <functional>
#include <string>

#include "app/features/autofix/controller/autofix_phase.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::autofix_page {

struct ApplyProgressProps {
  toolkit::ui::KeyRef key;
  AutofixPhase phase = AutofixPhase::applying;
  // The controller's failure is "reconnect_timeout".
  bool reconnectTimeout = false;
  std::function<void()> onDone;
  std::function<void()> onRetry;
  std::function<void()> onVerify;
  std::function<void()> onAskZel;
  // Empty: no outside-client action.
  std::function<void()> onOpenRire;
};

class ApplyProgress final : public toolkit::ui::PropsWidget<ApplyProgress, toolkit::ui::StatelessWidget, ApplyProgressProps> {
 public:
  static constexpr const char* kCheckoutVerifyKey = "autofix-checkout-verify";
  static constexpr const char* kOpenRireKey = "autofix-open-rire";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct OutcomeProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  // One of the page's colour roles.
  toolkit::ui::Color color;
  std::string title;
  std::string text;
  toolkit::ui::WidgetList actions;
};

class Outcome final : public toolkit::ui::PropsWidget<Outcome, toolkit::ui::StatelessWidget, OutcomeProps> {
 public:
  // The icon's scale-in: from 60 % to full size, overshooting a little.
  static constexpr double kIconStartScale = 0.6;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::autofix_page
