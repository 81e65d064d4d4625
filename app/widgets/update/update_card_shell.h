#pragma once

// The frame every variant of the update card is drawn in: a panel at most 560 wide (key
// "update-status-card") inside a subtree keyed by the variant ("update-card-ready", ...):
// a square badge, the title on one line and the subtitle on up to two lines beside it, then
// an optional pill, then an optional close button, and below an optional body.
//
//   detail::UpdateCardShell::create({.variantKey = "update-card-linux", .badge = {.icon = AppIcons::terminal},
//                                    .title = ..., .dismissKey = "update-card-dismiss", .onDismiss = close})

#include <functional>
#include <optional>
#include <string>

#include "app/widgets/settings/settings_colors.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

// An icon, a spinner or both (the icon inside the spinner) on a tint of the colour. A spinner
// with a value shows that progress; without one it turns.
struct UpdateCardBadge {
  std::optional<toolkit::ui::IconData> icon;
  bool spinner = false;
  std::optional<double> progress;
  toolkit::ui::Color color = SettingsColors::blue;
};

struct UpdateCardShellProps {
  toolkit::ui::KeyRef key;
  const char* variantKey = nullptr;
  UpdateCardBadge badge;
  std::string title;
  std::string subtitle;
  toolkit::ui::WidgetPtr pill;
  // The close button, shown when it has a key: its key, tooltip and action.
  const char* dismissKey = nullptr;
  std::string dismissTooltip;
  std::function<void()> onDismiss;
  toolkit::ui::WidgetPtr body;
};

class UpdateCardShell final
    : public toolkit::ui::PropsWidget<UpdateCardShell, toolkit::ui::StatelessWidget, UpdateCardShellProps> {
 public:
  static constexpr double kMaxWidth = 560;
  static constexpr double kBadgeSize = 40;
  static constexpr double kBadgeGap = 12;
  static constexpr const char* kKey = "update-status-card";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The card's close button: an 18-unit cross in a 32 square with its tooltip.
toolkit::ui::WidgetPtr updateCardCloseButton(const char* key, const std::string& tooltip, std::function<void()> onPressed);

}  // namespace korvel::app::detail
