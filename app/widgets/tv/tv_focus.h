#pragma once

// TvFocus: the one look of "this control has the remote's focus" in TV mode, and the keys a
// remote control or game pad uses to press the focused control.
//
//   BoxDecoration ring = TvFocus::decoration(18);        // 3 px light-blue border and glow
//   WidgetPtr w = TvFocus::wrap(button, focused, 18);    // ring around the button when focused
//   if (TvFocus::isActivationKey(event)) press();        // Enter, numpad Enter, Space, Select, A
//   return TvFocus::activatable({.node = node, .enabled = on, .activate = press, .rebuild = weak, .child = w});

#include <functional>
#include <memory>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/decoration/box_decoration.h"
#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// Keys that remote controls and game pads send and the toolkit's keyboard model has no name
// for. The ids live in the toolkit's named plane, above the ranges it uses itself.
struct TvKeys {
  static constexpr toolkit::ui::LogicalKey gameButtonA{toolkit::ui::LogicalKey::kNamedPlane | 0x401};
};

// What TvFocus::activatable makes focusable.
struct TvActivatable {
  toolkit::ui::FocusNodePtr node;
  bool autofocus = false;
  bool enabled = true;
  // Runs on an activation key or an activate intent while enabled.
  std::function<void()> activate;
  // The state that draws the focus: rebuilt whenever the node gains or loses focus.
  std::weak_ptr<toolkit::ui::StateBase> rebuild;
  const char* debugLabel = "";
  toolkit::ui::WidgetPtr child;
};

// Follows the focus manager's highlight mode for a state that draws the focus ring: the ring
// shows only in the traditional mode (keys and remotes, not pointers), and the state is
// rebuilt when the mode changes. Follow from didChangeDependencies; it stops with the watch.
class TvHighlightWatch {
 public:
  TvHighlightWatch() = default;
  TvHighlightWatch(const TvHighlightWatch&) = delete;
  TvHighlightWatch& operator=(const TvHighlightWatch&) = delete;
  ~TvHighlightWatch() { stop(); }

  void follow(toolkit::ui::BuildContext& context, std::weak_ptr<toolkit::ui::StateBase> state);
  void stop();
  // Whether a focused control draws its ring now.
  bool traditional() const;

 private:
  toolkit::ui::FocusManager* _manager = nullptr;
  toolkit::async::ChangeNotifier::ListenerId _listener = 0;
};

class TvFocus {
 public:
  // The focus colour (light blue) and its glow (the same at alpha 0x66).
  static constexpr toolkit::ui::Color kColor{0xFF8FB0FF};
  static constexpr toolkit::ui::Color kGlowColor{0x668FB0FF};
  static constexpr double kBorderWidth = 3;
  static constexpr double kGlowBlurRadius = 14;
  static constexpr double kGlowSpreadRadius = 1;

  // A 3-pixel border in the focus colour with corner radius `borderRadius` and a glow of
  // the colour at 40 % (no offset, blur 14, spread 1).
  static toolkit::ui::BoxDecoration decoration(double borderRadius);
  // `child` with decoration(borderRadius) around it when `focused`: the border in front of
  // the child along its edge, the glow behind it and only outside its outline, so neither
  // tints the child's face or its label. Unfocused, `child` alone under the same painting
  // widget (the element tree keeps its shape either way, and the child its state).
  static toolkit::ui::WidgetPtr wrap(toolkit::ui::WidgetPtr child, bool focused, double borderRadius);

  // Whether a key press activates the focused control: Enter, numpad Enter, Space, Select
  // or the game pad's A button, pressed (not repeated, not released).
  static bool isActivationKey(const toolkit::ui::KeyEvent& event);

  // `child` under the focus node, pressed by the activation keys and by an activate intent
  // while enabled; the node takes no focus while disabled.
  static toolkit::ui::WidgetPtr activatable(TvActivatable args);
};

}  // namespace korvel::app
