#include "platform/toolkit/ui/material/buttons.h"

#include "platform/toolkit/ui/material/control_states.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"

namespace korvel::toolkit::ui {

namespace {

struct ButtonLook {
  Color background;
  Color foreground;
  std::optional<Color> border;
  bool shadow = false;
};

// The variant's colours for these states, before the button's own style.
ButtonLook lookFor(ButtonVariant variant, const ColorScheme& s, const ButtonStyle& style, const ControlStates& st) {
  ButtonLook look;
  switch (variant) {
    case ButtonVariant::filled: look = {s.primary, s.onPrimary, std::nullopt, false}; break;
    case ButtonVariant::elevated: look = {s.surfaceContainerLow, s.primary, std::nullopt, true}; break;
    case ButtonVariant::outlined: look = {Color(0x00000000), s.primary, s.outline, false}; break;
    case ButtonVariant::text: look = {Color(0x00000000), s.primary, std::nullopt, false}; break;
  }
  if (style.backgroundColor) look.background = *style.backgroundColor;
  if (style.foregroundColor) look.foreground = *style.foregroundColor;
  if (style.borderColor) look.border = *style.borderColor;
  if (st.disabled) {
    const bool filledLike = variant == ButtonVariant::filled || variant == ButtonVariant::elevated;
    look.background = filledLike ? s.onSurface.withOpacity(0.12) : Color(0x00000000);
    look.foreground = s.onSurface.withOpacity(0.38);
    if (look.border) look.border = s.onSurface.withOpacity(0.12);
    look.shadow = false;
  } else {
    look.background = st.overlay(look.background, look.foreground);
    if (st.focused && variant == ButtonVariant::outlined) look.border = s.primary;
  }
  return look;
}

}  // namespace

WidgetPtr buildButton(BuildContext& context, ButtonVariant variant, const ButtonProps& props) {
  const ThemeData& theme = Theme::of(context);
  const ButtonStyle style = props.style;
  const ColorScheme scheme = theme.colorScheme;
  const TextStyle label = theme.textTheme.labelLarge;
  WidgetPtr child = props.child;
  return InteractiveControl::create({
      .onPressed = props.onPressed,
      .onLongPress = props.onLongPress,
      .autofocus = props.autofocus,
      .builder = [variant, style, scheme, label, child](BuildContext&, const ControlStates& st) -> WidgetPtr {
        const ButtonLook look = lookFor(variant, scheme, style, st);
        const double minHeight = style.minHeight.value_or(40);
        BoxDecoration decoration{.color = look.background,
                                 .borderRadius = BorderRadius::circular(style.cornerRadius.value_or(minHeight / 2))};
        if (look.border) decoration.border = Border::all(BorderSide{.color = *look.border, .width = 1});
        if (look.shadow) {
          decoration.boxShadow = {BoxShadow{.color = scheme.shadow.withOpacity(st.hovered ? 0.3 : 0.2),
                                            .offset = Offset(0, 1), .blurRadius = st.hovered ? 4.0 : 2.0}};
        }
        const double horizontal = variant == ButtonVariant::text ? 12 : 24;
        // Centred, but only as large as the label (and the minimum size) needs.
        return Container::create({
            .padding = style.padding.value_or(EdgeInsets::symmetric({.horizontal = horizontal, .vertical = 0})),
            .decoration = decoration,
            .constraints = BoxConstraints{.minWidth = style.minWidth.value_or(64), .minHeight = minHeight},
            .child = Center::create({.widthFactor = 1.0, .heightFactor = 1.0,
                                     .child = DefaultTextStyle::merge({.style = label.withColor(look.foreground),
                                                                       .maxLines = 1, .child = child})}),
        });
      },
  });
}

WidgetPtr IconButton::build(BuildContext& context) const {
  const ColorScheme scheme = Theme::of(context).colorScheme;
  const IconButtonProps p = props;
  WidgetPtr button = InteractiveControl::create({
      .onPressed = p.onPressed,
      .autofocus = p.autofocus,
      .semantics = {.label = p.semanticLabel, .hint = p.tooltip},
      .builder = [p, scheme](BuildContext&, const ControlStates& st) -> WidgetPtr {
        const Color content = st.disabled ? scheme.onSurface.withOpacity(0.38)
                                          : p.color.value_or(scheme.onSurfaceVariant);
        const Color base = p.backgroundColor.value_or(Color(0x00000000));
        return Container::create({
            .alignment = Alignment::center,
            .decoration = BoxDecoration{.color = st.overlay(base, content), .shape = BoxShape::circle},
            .width = p.size,
            .height = p.size,
            .child = Icon::create({.icon = p.icon, .size = p.iconSize, .color = content}),
        });
      },
  });
  if (p.tooltip.empty()) return button;
  // The button itself gives the tooltip to readers, as its hint.
  return Tooltip::create({.message = p.tooltip, .excludeFromSemantics = true, .child = button});
}

WidgetPtr GradientPillButton::build(BuildContext& context) const {
  const TextStyle label = Theme::of(context).textTheme.labelLarge.withFontSize(16).withColor(props.foregroundColor);
  const GradientPillButtonProps p = props;
  return InteractiveControl::create({
      .onPressed = p.onPressed,
      .autofocus = p.autofocus,
      .builder = [p, label](BuildContext&, const ControlStates& st) -> WidgetPtr {
        std::vector<Color> colors = p.gradient.empty() ? std::vector<Color>{Color(0xFF808080)} : p.gradient;
        if (colors.size() == 1) colors.push_back(colors.front());
        for (Color& c : colors) {
          c = st.disabled ? Color::lerp(c, Color(0xFF808080), 0.6).withOpacity(0.5) : st.overlay(c, p.foregroundColor);
        }
        return Container::create({
            .alignment = Alignment::center,
            .padding = EdgeInsets::symmetric({.horizontal = 16, .vertical = 0}),
            .decoration = BoxDecoration{.borderRadius = BorderRadius::circular(p.height / 2),
                                        .gradient = Gradient(LinearGradient{.begin = AlignmentDirectional::centerStart,
                                                                            .end = AlignmentDirectional::centerEnd,
                                                                            .colors = colors})},
            .width = p.width,
            .height = p.height,
            .child = DefaultTextStyle::merge(
                {.style = st.disabled ? label.withColor(p.foregroundColor.withOpacity(0.6)) : label,
                 .maxLines = 1, .child = p.child}),
        });
      },
  });
}

}  // namespace korvel::toolkit::ui
