#pragma once

// BlurPage: a short-lived page that confirms a finished action: the caller's message over a
// blurred view of the screen underneath, closing by itself after kShownFor or at once on a
// tap anywhere. It closes (pops its route, without a result) only while it is still shown
// and its route is the topmost one: a close that finds it gone or covered does nothing.
//
//   Future<std::any> closed = MyNavigator::pushToOpacity(context, "Password reset success",
//       BlurPage::create({.child = confirmationMessage(context, tr("password_reset_email_sent"))}));
//   co_await closed;   // the overlay went away

#include <chrono>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct BlurPageProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

class BlurPage final : public toolkit::ui::PropsWidget<BlurPage, toolkit::ui::StatefulWidget, BlurPageProps> {
 public:
  static constexpr time::Duration kShownFor = std::chrono::seconds(3);
  static constexpr double kBlurSigma = 5;
  static constexpr double kShadeOpacity = 0.3;
  // The check mark of confirmationMessage.
  static constexpr const char* kCheckMarkAsset = "assets/images/buttons/checkmark_fill.png";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The message the callers show: a check mark (BlurPage::kCheckMarkAsset, 44 by 44), 8 of space and a large centred title, in a column with 32 of space on every side.
toolkit::ui::WidgetPtr confirmationMessage(toolkit::ui::BuildContext& context, const std::string& title);

}  // namespace korvel::app
