#pragma once

// TvFocusRing: draws the TV focus ring around a control of its own (a toolkit button, a
// dialog action) while the focus is anywhere inside it. It never takes the focus itself and
// traversal skips it.
//
//   TvFocusRing::create({.borderRadius = 28, .child = FilledButton::create({...})})

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct TvFocusRingProps {
  toolkit::ui::KeyRef key;
  double borderRadius = 12;
  toolkit::ui::WidgetPtr child;
};

class TvFocusRing final : public toolkit::ui::PropsWidget<TvFocusRing, toolkit::ui::StatefulWidget, TvFocusRingProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
