#pragma once

// PopScope: lets a page refuse pops asked through maybePop (the back key, a barrier tap, a
// drag on a sheet), and hear about them.
//
//   PopScope::create({.canPop = !paymentRunning,
//                     .onPopInvoked = [](bool didPop) { if (!didPop) showHint(); },
//                     .child = checkoutPage})
//
// An explicit Navigator::pop still pops (the page itself decided).

#include <functional>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

struct PopScopeProps {
  KeyRef key;
  bool canPop = true;
  std::function<void(bool didPop)> onPopInvoked;
  WidgetPtr child;
};

class PopScope final : public PropsWidget<PopScope, StatefulWidget, PopScopeProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
