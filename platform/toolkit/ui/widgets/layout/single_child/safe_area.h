#pragma once

// SafeArea: pads its child clear of the system UI on the chosen sides (the MediaQuery's
// padding, at least `minimum`), and passes that padding on as removed so nested safe areas
// do not add it twice. With maintainBottomViewPadding the bottom uses the view padding, so
// the content does not jump when a keyboard opens.
//   SafeArea::create({.bottom = false, .child = page})

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct SafeAreaProps {
  KeyRef key;
  bool left = true;
  bool top = true;
  bool right = true;
  bool bottom = true;
  EdgeInsets minimum;
  bool maintainBottomViewPadding = false;
  WidgetPtr child;
};

class SafeArea final : public PropsWidget<SafeArea, StatelessWidget, SafeAreaProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
