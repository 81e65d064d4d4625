#pragma once

// TvFocusable: makes a view a control the remote can reach: it takes part in focus
// traversal, presses on Enter, numpad Enter, Space, Select and the game pad's A button (and
// on a platform activation), and shows the TV focus ring while the focus highlight is on it.
//
//   TvFocusable::create({.onTap = [&] { open(); }, .borderRadius = 18, .autofocus = true,
//                        .semanticLabel = tr("open"), .child = tile})
//
// Without onTap the control is disabled: it takes no focus, never autofocuses, draws no
// ring and, with a semantic label, is announced as a disabled button. Autofocus happens only
// in TV mode. Without a focusNode the state makes its own on first use and disposes it.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct TvFocusableProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onTap;
  double borderRadius = 12;
  bool autofocus = false;
  toolkit::ui::FocusNodePtr focusNode;
  std::optional<std::string> semanticLabel;
  // False leaves the ring to a TvFocusRing around the control (the shared buttons).
  bool drawHighlight = true;
  toolkit::ui::WidgetPtr child;
};

class TvFocusable final
    : public toolkit::ui::PropsWidget<TvFocusable, toolkit::ui::StatefulWidget, TvFocusableProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  bool enabled() const { return static_cast<bool>(props.onTap); }
};

}  // namespace korvel::app
