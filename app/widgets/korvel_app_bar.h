#pragma once

// KorvelAppBar: the app's top bar: the toolkit's AppBar with a transparent background, no
// elevation and no shadow, over a KorvelBarBackdrop made with backdropColor (the slice of the
// page background that lies under the bar). The bar's controls stand below the screen's top
// safe-area inset (in TV mode that inset holds the frame's overscan margin) and the backdrop
// reaches up behind it: the bar is the inset plus 56 high, what appBarInset(context, 0) says.
//
//   KorvelAppBar::create({.title = AppBarTitleText::create({.text = tr("settings")})})
//   double top = appBarInset(context);             // safe-area top + 56 + 12
//   double top = appBarInset(context, 0);
//
// Without a leading control and with automaticallyImplyLeading, a back button
// (PrimaryIconButton) is shown when the navigator can pop. The title is centred unless
// centerTitle says false.

#include <optional>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct KorvelAppBarProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetList actions;
  bool automaticallyImplyLeading = true;
  std::optional<toolkit::ui::Color> backdropColor;
  std::optional<bool> centerTitle;
  std::optional<toolkit::ui::Color> foregroundColor;
  // The colour of the bar's icons (the implied back button's among them).
  std::optional<toolkit::ui::Color> iconTheme;
  toolkit::ui::WidgetPtr leading;
  std::optional<double> leadingWidth;
  toolkit::ui::WidgetPtr title;
  // Content is scrolled under the bar: the backdrop fades its frosted veil in.
  bool scrolledUnder = false;
};

class KorvelAppBar final
    : public toolkit::ui::PropsWidget<KorvelAppBar, toolkit::ui::StatelessWidget, KorvelAppBarProps> {
 public:
  static constexpr double kHeight = 56;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The vertical space a page keeps for the top bar: the screen's top safe-area inset, plus 56,
// plus `extra`.
double appBarInset(toolkit::ui::BuildContext& context, double extra = 12);

}  // namespace korvel::app
