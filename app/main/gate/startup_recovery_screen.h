#pragma once

// StartupRecoveryScreen: what the start-up gate shows when the start takes too long. Over
// the full-window splash gradient, centred in a column at most 360 wide that scrolls when the
// window is too small: the logo (a third of the window's shorter side, at most 128), the
// title and the explanation, then four full-width buttons, in this order: continue (the
// primary one), retry, reset the network and contact support, each calling its action.
// While `busy`, every button is disabled and a small progress indicator shows under them.
// After a reset that could not confirm every stop, a short line under the buttons names
// what did not stop. Every button shows the TV focus ring while focused; in TV mode the
// continue button takes the focus when first shown.
//
//   StartupRecoveryScreen::create({.onContinue = ..., .onRetry = ..., .onResetNetwork = ...,
//                                  .onSupport = ..., .busy = resetting, .notStopped = names});
//
// Texts are looked up by key in the translation scope above. The gate can be shown before
// the application's root put one there: then the screen installs the translation
// service's current texts itself (`translations`), and only without a service its own
// English. It is drawn in the app's theme (app/main/theme/app_theme.h): the gate's, or its
// own where none lies above. The indicator's room is kept while idle, so nothing moves when
// it turns busy.

#include <functional>
#include <memory>
#include <vector>

#include "app/main/gate/network_reset.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct StartupRecoveryScreenProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onContinue;
  std::function<void()> onRetry;
  std::function<void()> onResetNetwork;
  std::function<void()> onSupport;
  bool busy = false;
  // What the last network reset could not confirm; empty: nothing to say.
  std::vector<ResetStopName> notStopped;
  // The translation service's current texts (none while it has none), used only where no
  // translation scope lies above.
  std::function<std::shared_ptr<const toolkit::l10n::Localizations>()> translations;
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
  // The line after a reset that did not stop everything ({names}).
  static constexpr const char* kNotStoppedKey = "startup_reset_not_stopped";

  static constexpr const char* kBackgroundAsset = "assets/icons/gradient_splash.png";
  static constexpr const char* kLogoAsset = "assets/icons/launch.png";
  static constexpr double kMaxContentWidth = 360;
  static constexpr double kMaxLogoSide = 128;
  // The logo's side in a window of `size`: a third of its shorter side, at most 128.
  static double logoSide(toolkit::ui::Size size);

  // Widget keys of the buttons and of the busy indicator.
  static toolkit::ui::KeyRef continueButtonKey();
  static toolkit::ui::KeyRef retryButtonKey();
  static toolkit::ui::KeyRef resetNetworkButtonKey();
  static toolkit::ui::KeyRef supportButtonKey();
  static toolkit::ui::KeyRef busyIndicatorKey();
  static toolkit::ui::KeyRef logoKey();
  static toolkit::ui::KeyRef notStoppedKey();

  // The screen's own English texts (used where no localisation lies above).
  static std::shared_ptr<const toolkit::l10n::Localizations> ownTexts();

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
