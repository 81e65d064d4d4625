#pragma once

// npBcAppBar: the top bar of the flow B/C pages: the app's bar with the given leading button
// (never an implied back button) and the title in the bar's actions slot.
//
//   npBcAppBar(AppIcons::chevronLeft, back, npBcTr(texts, "quiz_title"),
//              {.leadingKey = ValueKey<std::string>::make("nopay-quiz-back"), .leadingTooltip = tr("back")});

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct NpBcAppBarOptions {
  toolkit::ui::KeyRef leadingKey;
  // Shown over the leading button (and read out) when given.
  std::optional<std::string> leadingTooltip;
};

toolkit::ui::WidgetPtr npBcAppBar(toolkit::ui::IconData icon, std::function<void()> onBack, std::string title,
                                  NpBcAppBarOptions options = {});

}  // namespace korvel::app
