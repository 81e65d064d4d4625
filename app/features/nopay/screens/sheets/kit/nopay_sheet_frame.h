#pragma once

// NopaySheetFrame: the panel every test-drive sheet sits in: screen-wide on the sheets' dark
// surface, rounded top corners, a thin border on the top and the sides, a small drag handle,
// then the body (in a scroll view when `scrolls`). At most 92 % of the screen's height, or
// between 60 % and 86 % when `tall`; the bottom margin clears the system's bottom inset.
//
//   NopaySheetFrame::create({.body = body, .tall = true})

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopaySheetFrameProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr body;
  bool tall = false;
  bool scrolls = true;
};

class NopaySheetFrame final
    : public toolkit::ui::PropsWidget<NopaySheetFrame, toolkit::ui::StatelessWidget, NopaySheetFrameProps> {
 public:
  static constexpr double kMaxHeight = 0.92;
  static constexpr double kTallMaxHeight = 0.86;
  static constexpr double kTallMinHeight = 0.60;
  static constexpr const char* kHandleKey = "nopay-sheet-handle";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
