#pragma once

// The top of the trouble-shooter page: Header (a phase badge beside the title, the service's
// location and a status line) and ProgressBar (a thin bar of the check's progress).
//
//   Header::create({.phase = controller.phase(), .locationLabel = "Germany · Frankfurt"})
//   ProgressBar::create({.value = 0.5})          // later values slide over 600 ms
//
// The badge shows the verified glyph in the success colour when the visit is done, the
// plaster in the warning colour after a failed or stuck check, and the wand in the accent
// colour otherwise; a change of phase crossfades the badge over 400 ms.

#include <optional>
#include <string>

#include "app/features/autofix/controller/autofix_phase.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::autofix_page {

struct HeaderProps {
  toolkit::ui::KeyRef key;
  AutofixPhase phase = AutofixPhase::idle;
  // The service's location as the home screen named it; may be empty.
  std::string locationLabel;
  // The solution in view needs the user's own action (a device fix, or one to verify).
  bool actionNeeded = false;
};

class Header final : public toolkit::ui::PropsWidget<Header, toolkit::ui::StatelessWidget, HeaderProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  struct Badge {
    toolkit::ui::IconData icon;
    toolkit::ui::Color color;
  };
  // The badge's glyph and colour role for a phase.
  static Badge badgeOf(AutofixPhase phase);
  // The translation key of the status line, or none.
  static std::optional<const char*> statusKey(AutofixPhase phase, bool actionNeeded);
};

struct ProgressBarProps {
  toolkit::ui::KeyRef key;
  // The page's progress; shown clamped to 0..1.
  double value = 0;
};

class ProgressBar final : public toolkit::ui::PropsWidget<ProgressBar, toolkit::ui::StatelessWidget, ProgressBarProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // The filled share of the track.
  static double filled(double value);
};

}  // namespace korvel::app::autofix_page
