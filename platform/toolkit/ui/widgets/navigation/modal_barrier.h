#pragma once

// ModalBarrier: the layer between a modal route and what is under it. It takes every
// press (nothing under a dialog can be tapped), shades the view with `color`, optionally
// blurs it (a frosted backdrop), and calls onDismiss on a tap when dismissible.
//
//   ModalBarrier::create({.color = Color(0x8A000000), .dismissible = true,
//                         .onDismiss = [&] { Navigator::of(context).maybePop(); }})

#include <functional>
#include <optional>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct ModalBarrierProps {
  KeyRef key;
  std::optional<Color> color;
  // Gaussian sigma of the backdrop blur; 0 for none.
  double blurSigma = 0;
  bool dismissible = true;
  std::function<void()> onDismiss;
};

class ModalBarrier final : public PropsWidget<ModalBarrier, StatelessWidget, ModalBarrierProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
