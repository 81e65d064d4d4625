#pragma once

// StartupRecoveryScreen: what the start-up gate shows when the start takes too long. Over
// the splash artwork: the title and the explanation, then four full-width buttons, in this
// order: continue (the primary one), retry, reset the network and contact support, each
// calling its action. While `busy`, every button is disabled and a small progress indicator
// shows under them. Every button shows the TV focus ring while focused; in TV mode the
// continue button takes the focus when first shown.
//
//   StartupRecoveryScreen::create({.onContinue = ..., .onRetry = ..., .onResetNetwork = ...,
//                                  .onSupport = ..., .busy = resetting});
//
// Texts are looked up by key; built where no localisation lies above (the gate can be shown
// before the application's texts are there), the screen puts its own English texts above
// itself. It is drawn in the app's theme (app/main/theme/app_theme.h): the gate's, or its own
// where none lies above. The panel keeps the room of the busy indicator while idle, so
// nothing moves when it turns busy.

#include <functional>
#include <memory>

#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct StartupRecoveryScreenProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onContinue;
  std::function<void()> onRetry;
  std::function<void()> onResetNetwork;
  std::function<void()> onSupport;
  bool busy = false;
};

class StartupRecoveryScreen final
    : public toolkit::ui::PropsWidget<StartupRecoveryScreen, toolkit::ui::StatelessWidget, StartupRecoveryScreenProps> {
 public:
  // The text keys it shows.
  static constexpr const char* kTitleKey = "startup_stuck_title";
  static constexpr const char* kBodyKey = "startup_stuck_body";
  static constexpr const char* kContinueKey = "continue";
  static constexpr const char* kRetryKey = "retry";
  static constexpr const char* kResetNetworkKey = "startup_stuck_reset_network";
  static constexpr const char* kSupportKey = "vpn_provisioning_contact_support";

  // Widget keys of the buttons and of the busy indicator.
  static toolkit::ui::KeyRef continueButtonKey();
  static toolkit::ui::KeyRef retryButtonKey();
  static toolkit::ui::KeyRef resetNetworkButtonKey();
  static toolkit::ui::KeyRef supportButtonKey();
  static toolkit::ui::KeyRef busyIndicatorKey();

  // The screen's own English texts (used where no localisation lies above).
  static std::shared_ptr<const toolkit::l10n::Localizations> ownTexts();

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
