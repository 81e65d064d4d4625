#pragma once

// ControlStates and InteractiveControl: the press, hover, focus and disabled states every
// control draws from, kept by one stateful widget, so the buttons, switches and chips
// differ only in how they look.
//
//   InteractiveControl::create({.onPressed = onTap,               // null: disabled
//       .builder = [](BuildContext& c, const ControlStates& s) { return look(s); }})
//
// It is focusable while enabled (Enter, numpad Enter, Space and Select activate it), shows
// the click cursor, reports hover through a mouse region and press through a gesture
// detector (pressed from the down until the tap ends or is cancelled).
//
// In the semantics tree the control is one node (a boundary): its role and state from
// `semantics`, enabled or not, focusable and focused, and while enabled a tap action that
// presses it (and a long-press action with onLongPress). The text inside is its label
// unless `semantics.label` is given.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

struct ControlStates {
  bool pressed = false;
  bool hovered = false;
  bool focused = false;
  bool disabled = false;
  bool selected = false;
  bool operator==(const ControlStates&) const = default;

  // The state layer's opacity: 12 % pressed or focused, 8 % hovered, none otherwise.
  double overlayOpacity() const;
  // `base` with the state layer of `content` on top (how a pressed button darkens).
  Color overlay(Color base, Color content) const;
};

// What a control says about itself to readers.
struct ControlSemantics {
  bool button = true;
  std::optional<bool> toggled;
  std::optional<bool> checked;
  bool selected = false;
  // Empty: the text inside the control.
  std::string label;
  std::string value;
  std::string hint;
};

using ControlBuilder = std::function<WidgetPtr(BuildContext& context, const ControlStates& states)>;

struct InteractiveControlProps {
  KeyRef key;
  std::function<void()> onPressed;
  std::function<void()> onLongPress;
  bool autofocus = false;
  bool selected = false;
  ControlSemantics semantics;
  ControlBuilder builder;
};

class InteractiveControl final : public PropsWidget<InteractiveControl, StatefulWidget, InteractiveControlProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
