#include "platform/toolkit/ui/material/control_states.h"

#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/input/mouse_region.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::toolkit::ui {

double ControlStates::overlayOpacity() const {
  if (disabled) return 0;
  if (pressed || focused) return 0.12;
  if (hovered) return 0.08;
  return 0;
}

Color ControlStates::overlay(Color base, Color content) const {
  const double o = overlayOpacity();
  if (o <= 0) return base;
  return Color::alphaBlend(content.withOpacity(o * content.opacity()), base);
}

namespace {

bool isActivationKey(const LogicalKey& key) {
  return key == LogicalKey::enter || key == LogicalKey::numpadEnter || key == LogicalKey::space ||
         key == LogicalKey::select;
}

class InteractiveControlState final : public State<InteractiveControl> {
 public:
  WidgetPtr build(BuildContext& context) override {
    const auto& p = widget().props;
    const bool enabled = static_cast<bool>(p.onPressed);
    ControlStates states{.pressed = _pressed && enabled,
                         .hovered = _hovered && enabled,
                         .focused = _focused && enabled,
                         .disabled = !enabled,
                         .selected = p.selected};
    WidgetPtr look = p.builder ? p.builder(context, states) : nullptr;
    auto detector = GestureDetector::create({
        .onTapDown = [this, enabled](const TapDownDetails&) { if (enabled) setPressed(true); },
        .onTap = [this] { setPressed(false); press(); },
        .onTapCancel = [this] { setPressed(false); },
        .onLongPress = p.onLongPress ? std::function<void()>([this] {
          setPressed(false);
          if (widget().props.onPressed && widget().props.onLongPress) widget().props.onLongPress();
        }) : std::function<void()>(),
        // The whole box takes presses, transparent parts too (a text button's padding).
        .behavior = HitTestBehavior::opaque,
        .child = look,
    });
    auto region = MouseRegion::create({
        .onEnter = [this](const PointerEvent&) { setHovered(true); },
        .onExit = [this](const PointerEvent&) { setHovered(false); },
        .cursor = enabled ? MouseCursor::click : MouseCursor::defer,
        .child = detector,
    });
    auto focus = Focus::create({
        .autofocus = p.autofocus,
        .onFocusChange = [this](bool focused) { if (mounted()) setState([&] { _focused = focused; }); },
        .onKeyEvent = [this](FocusNode&, const KeyEvent& e) {
          if (!e.isDown() || !isActivationKey(e.logicalKey) || !widget().props.onPressed) return KeyEventResult::ignored;
          press();
          return KeyEventResult::handled;
        },
        .canRequestFocus = enabled,
        .child = region,
    });
    const ControlSemantics& said = p.semantics;
    // A semantics action may be kept past this state's life (a tree read earlier).
    std::weak_ptr<StateBase> weak = weak_from_this();
    const auto whileMounted = [weak](void (InteractiveControlState::*action)()) {
      return [weak, action] {
        auto self = std::static_pointer_cast<InteractiveControlState>(weak.lock());
        if (self && self->mounted()) ((*self).*action)();
      };
    };
    return Semantics::create({
        .container = true,
        .label = said.label,
        .value = said.value,
        .hint = said.hint,
        .button = said.button,
        .focusable = enabled,
        .focused = _focused && enabled,
        .selected = said.selected,
        .enabled = enabled,
        .checked = said.checked,
        .toggled = said.toggled,
        .onTap = enabled ? std::function<void()>(whileMounted(&InteractiveControlState::press))
                         : std::function<void()>(),
        .onLongPress = enabled && p.onLongPress
                           ? std::function<void()>(whileMounted(&InteractiveControlState::longPress))
                           : std::function<void()>(),
        .child = focus,
    });
  }

 private:
  void press() {
    // Read from the current widget: a rebuilt control with a new callback calls that one.
    if (auto onPressed = widget().props.onPressed) onPressed();
  }
  void longPress() {
    if (widget().props.onPressed && widget().props.onLongPress) widget().props.onLongPress();
  }
  void setPressed(bool v) {
    if (mounted() && _pressed != v) setState([&] { _pressed = v; });
  }
  void setHovered(bool v) {
    if (mounted() && _hovered != v) setState([&] { _hovered = v; });
  }

  bool _pressed = false;
  bool _hovered = false;
  bool _focused = false;
};

}  // namespace

std::shared_ptr<StateBase> InteractiveControl::createState() const {
  return std::make_shared<InteractiveControlState>();
}

}  // namespace korvel::toolkit::ui
