#pragma once

// The buttons of the trial screens: the primary button (trialPrimaryButton, the store
// subscription button: filled, full width, at least 64 high, half opacity without a callback)
// and the outlined full-width choice (trialOutlinedChoice, at least 52 high) in a text and
// border colour. Both sit in the TV focus ring; without a callback they are disabled.
//
//   trialPrimaryButton("trial-offer-primary", tr("store_try_free"), onPrimary)
//   trialOutlinedChoice("trial-offer-defer", tr("trial_welcome_later"), onLater, KorvelPalette::muted, border)

#include <functional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

inline constexpr double kTrialChoiceMinHeight = 52;

toolkit::ui::WidgetPtr trialPrimaryButton(const std::string& key, std::string label, std::function<void()> onPressed);
toolkit::ui::WidgetPtr trialOutlinedChoice(const std::string& key, std::string label, std::function<void()> onPressed,
                                           toolkit::ui::Color textColor, toolkit::ui::Color borderColor);

}  // namespace korvel::app
