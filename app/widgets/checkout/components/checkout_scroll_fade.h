#pragma once

// CheckoutScrollFade: a band along the bottom edge of a checkout page's scrolling content,
// 44 high, fading from transparent to the page background, so that content running under the
// action bar fades out. Taps pass through it. It is the band alone, as wide as it may be:
// the caller places it along the bottom of a Stack over the scroll view.
//
//   Stack::create({.children = {scrollView, Positioned::create({.left = 0, .right = 0, .bottom = 0,
//                                                                .child = CheckoutScrollFade::create({})})}})

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct CheckoutScrollFadeProps {
  toolkit::ui::KeyRef key;
};

class CheckoutScrollFade final
    : public toolkit::ui::PropsWidget<CheckoutScrollFade, toolkit::ui::StatelessWidget, CheckoutScrollFadeProps> {
 public:
  static constexpr double kHeight = 44;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
