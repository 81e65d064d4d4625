#pragma once

// TvShell: the frame around the whole app. Outside TV mode it shows its child unchanged. In
// TV mode the app becomes a column 90 % of the screen wide (at most 560) and the full
// screen high, centred on a dark backdrop; the column sees a screen of that size whose top
// and bottom safe-area insets each grow by 5 % of the screen height, and arrow down / up
// move the focus to the next / previous control.
//
//   TvShell::create({.child = navigator})
//   double bottom = 16 + TvShell::bottomInset(context);   // screens' extra bottom margin

#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct TvShellProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

class TvShell final : public toolkit::ui::PropsWidget<TvShell, toolkit::ui::StatelessWidget, TvShellProps> {
 public:
  static constexpr double kMaxWidth = 560;
  static constexpr double kWidthFraction = 0.9;
  static constexpr double kInsetFraction = 0.05;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // In TV mode 5 % of the screen height, else 0.
  static double bottomInset(toolkit::ui::BuildContext& context);
};

}  // namespace korvel::app
