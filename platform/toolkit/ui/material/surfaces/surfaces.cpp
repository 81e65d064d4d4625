#include "platform/toolkit/ui/material/surfaces/surfaces.h"

#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {

WidgetPtr Divider::build(BuildContext& context) const {
  const Color color = props.color.value_or(Theme::of(context).dividerColor);
  // A line is nothing to a reader.
  return ExcludeSemantics::create({.child = SizedBox::create({
      .height = props.height,
      .child = Center::create({.child = Container::create({
          .decoration = BoxDecoration{.border = Border{.bottom = BorderSide{.color = color, .width = props.thickness}}},
          .height = props.thickness,
          .margin = EdgeInsetsDirectional::only({.start = props.indent, .end = props.endIndent}),
      })}),
  })});
}

WidgetPtr Card::build(BuildContext& context) const {
  const ColorScheme& s = Theme::of(context).colorScheme;
  BoxDecoration box{.color = props.color.value_or(s.surfaceContainerLow),
                    .borderRadius = BorderRadius::circular(props.borderRadius)};
  if (props.elevation > 0) {
    box.boxShadow = {BoxShadow{.color = s.shadow.withOpacity(0.18), .offset = Offset(0, props.elevation),
                               .blurRadius = props.elevation * 3}};
  }
  // Text on the card takes the card's readable colour, in light and dark themes.
  const TextStyle text = Theme::of(context).textTheme.bodyMedium.withColor(s.onSurface);
  return Container::create({.decoration = box, .margin = props.margin, .clipBehavior = Clip::antiAlias,
                            .child = props.child ? DefaultTextStyle::merge({.style = text, .child = props.child})
                                                 : WidgetPtr()});
}

WidgetPtr Badge::build(BuildContext& context) const {
  if (!props.isLabelVisible) return props.child ? props.child : SizedBox::shrink();
  const ThemeData& theme = Theme::of(context);
  const Color bg = props.backgroundColor.value_or(theme.colorScheme.error);
  WidgetPtr badge;
  if (props.label) {
    badge = Container::create({
        .alignment = Alignment::center,
        .padding = EdgeInsets::symmetric({.horizontal = 4, .vertical = 0}),
        .decoration = BoxDecoration{.color = bg, .borderRadius = BorderRadius::circular(8)},
        .constraints = BoxConstraints{.minWidth = 16, .minHeight = 16, .maxHeight = 16},
        .child = Text::create({.data = *props.label,
                               .style = theme.textTheme.labelSmall.withColor(
                                   props.textColor.value_or(theme.colorScheme.onError)).withHeight(1.0),
                               .maxLines = 1, .textScaleFactor = 1.0}),
    });
  } else {
    badge = Container::create({.decoration = BoxDecoration{.color = bg, .shape = BoxShape::circle},
                               .width = 6, .height = 6});
  }
  if (!props.child) return badge;
  const double shift = props.label ? -6 : -2;
  return Stack::create({.clipBehavior = Clip::none, .children = {
      props.child,
      PositionedDirectional::create({.top = shift, .end = shift, .child = badge}),
  }});
}

}  // namespace korvel::toolkit::ui
