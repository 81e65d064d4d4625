#include "platform/toolkit/ui/material/toggles.h"

#include "platform/toolkit/ui/material/control_states.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/painting/path.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_align.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {

namespace {

constexpr auto kToggleDuration = std::chrono::milliseconds(200);

// The pressed callback of a toggle: the new value to onChanged, or null (disabled).
std::function<void()> toggler(const std::function<void(bool)>& onChanged, bool value) {
  if (!onChanged) return nullptr;
  return [onChanged, value] { onChanged(!value); };
}

class TickPainter final : public CustomPainter {
 public:
  explicit TickPainter(Color color) : _color(color) {}
  void paint(Canvas& canvas, Size size) const override {
    Path tick;
    tick.moveTo(size.width * 0.2, size.height * 0.52);
    tick.lineTo(size.width * 0.42, size.height * 0.74);
    tick.lineTo(size.width * 0.8, size.height * 0.3);
    Paint p = Paint::stroke(_color, 2);
    p.strokeCap = StrokeCap::round;
    p.strokeJoin = StrokeJoin::round;
    canvas.drawPath(tick, p);
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    return static_cast<const TickPainter&>(old)._color != _color;
  }

 private:
  Color _color;
};

// The 18 x 18 box of a checkbox, in a 40 x 40 target tinted by the state layer.
WidgetPtr checkboxLook(const ColorScheme& s, bool value, std::optional<Color> active, const ControlStates& st) {
  const Color fill = st.disabled ? s.onSurface.withOpacity(0.38) : active.value_or(s.primary);
  const Color edge = st.disabled ? s.onSurface.withOpacity(0.38) : s.onSurfaceVariant;
  BoxDecoration box{.borderRadius = BorderRadius::circular(2)};
  if (value) {
    box.color = fill;
  } else {
    box.border = Border::all(BorderSide{.color = edge, .width = 2});
  }
  return Container::create({
      .alignment = Alignment::center,
      .decoration = BoxDecoration{.color = st.overlay(Color(0x00000000), value ? fill : s.onSurface),
                                  .shape = BoxShape::circle},
      .width = 40,
      .height = 40,
      .child = Container::create({
          .decoration = box,
          .width = 18,
          .height = 18,
          .child = value ? CustomPaint::create({.painter = std::make_shared<TickPainter>(
                                                    st.disabled ? s.surface : s.onPrimary),
                                                .size = Size(18, 18)})
                         : WidgetPtr(),
      }),
  });
}

}  // namespace

WidgetPtr Switch::build(BuildContext& context) const {
  const ColorScheme s = Theme::of(context).colorScheme;
  const SwitchProps p = props;
  return InteractiveControl::create({
      .onPressed = toggler(p.onChanged, p.value),
      .autofocus = p.autofocus,
      .selected = p.value,
      .semantics = {.button = false, .toggled = p.value},
      .builder = [s, p](BuildContext&, const ControlStates& st) -> WidgetPtr {
        const Color active = p.activeColor.value_or(s.primary);
        const Color track = p.value ? active : s.surfaceVariant;
        const Color thumb = p.value ? s.onPrimary : s.outline;
        const double thumbSize = (p.value || st.pressed) ? 24 : 16;
        WidgetPtr look = AnimatedContainer::create({
            .padding = EdgeInsets::all(4),
            .decoration = BoxDecoration{.color = st.overlay(track, thumb),
                                        .border = Border::all(BorderSide{.color = p.value ? active : s.outline,
                                                                         .width = 2}),
                                        .borderRadius = BorderRadius::circular(16)},
            .width = 52,
            .height = 32,
            .duration = kToggleDuration,
            .child = AnimatedAlign::create({
                .alignment = p.value ? AlignmentGeometry(AlignmentDirectional::centerEnd)
                                     : AlignmentGeometry(AlignmentDirectional::centerStart),
                .duration = kToggleDuration,
                .child = AnimatedContainer::create({.decoration = BoxDecoration{.color = thumb,
                                                                                .shape = BoxShape::circle},
                                                    .width = thumbSize - 4,
                                                    .height = thumbSize - 4,
                                                    .duration = kToggleDuration}),
            }),
        });
        return st.disabled ? Opacity::create({.opacity = 0.38, .child = look}) : look;
      },
  });
}

WidgetPtr Checkbox::build(BuildContext& context) const {
  const ColorScheme s = Theme::of(context).colorScheme;
  const CheckboxProps p = props;
  return InteractiveControl::create({
      .onPressed = toggler(p.onChanged, p.value),
      .autofocus = p.autofocus,
      .selected = p.value,
      .semantics = {.button = false, .checked = p.value},
      .builder = [s, p](BuildContext&, const ControlStates& st) { return checkboxLook(s, p.value, p.activeColor, st); },
  });
}

WidgetPtr CheckboxListTile::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const ColorScheme s = theme.colorScheme;
  const TextStyle titleStyle = theme.textTheme.bodyLarge, subtitleStyle = theme.textTheme.bodyMedium;
  const CheckboxListTileProps p = props;
  return InteractiveControl::create({
      .onPressed = toggler(p.onChanged, p.value),
      .autofocus = p.autofocus,
      .selected = p.value,
      .semantics = {.button = false, .checked = p.value},
      .builder = [s, p, titleStyle, subtitleStyle](BuildContext&, const ControlStates& st) -> WidgetPtr {
        const double textOpacity = st.disabled ? 0.38 : 1.0;
        WidgetList texts;
        if (p.title) {
          texts.push_back(DefaultTextStyle::merge(
              {.style = titleStyle.withColor(s.onSurface.withOpacity(textOpacity)), .child = p.title}));
        }
        if (p.subtitle) {
          texts.push_back(DefaultTextStyle::merge(
              {.style = subtitleStyle.withColor(s.onSurfaceVariant.withOpacity(textOpacity)), .child = p.subtitle}));
        }
        ControlStates boxStates = st;
        boxStates.pressed = boxStates.hovered = boxStates.focused = false;
        return Container::create({
            .padding = EdgeInsets::only({.left = 16, .right = 8}),
            .color = st.overlay(Color(0x00000000), s.onSurface),
            .constraints = BoxConstraints{.minHeight = 56},
            .child = Row::create({.children = {
                Expanded::create({.child = Column::create({.mainAxisSize = MainAxisSize::min,
                                                           .crossAxisAlignment = CrossAxisAlignment::start,
                                                           .children = texts})}),
                checkboxLook(s, p.value, p.activeColor, boxStates),
            }}),
        });
      },
  });
}

}  // namespace korvel::toolkit::ui
