#include "platform/toolkit/ui/material/surfaces/app_bar.h"

#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/effects/repaint_boundary.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::toolkit::ui {

WidgetPtr AppBar::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const Color fg = props.foregroundColor.value_or(theme.colorScheme.onSurface);
  const Color bg = props.backgroundColor.value_or(theme.colorScheme.surface);
  auto titled = [&](WidgetPtr w) -> WidgetPtr {
    if (!w) return nullptr;
    return DefaultTextStyle::merge({.style = theme.textTheme.titleLarge.withColor(fg), .maxLines = 1,
                                    .overflow = TextOverflow::ellipsis, .child = std::move(w)});
  };
  WidgetList row;
  row.push_back(props.leading ? SizedBox::create({.width = props.height, .child = Center::create({.child = props.leading})})
                              : SizedBox::create({.width = 16}));
  if (props.centerTitle || !props.title) {
    row.push_back(Spacer::create({}));
  } else {
    row.push_back(Expanded::create({.child = Align::create({.alignment = AlignmentDirectional::centerStart,
                                                            .child = titled(props.title)})}));
  }
  for (const WidgetPtr& action : props.actions) row.push_back(action);
  row.push_back(SizedBox::create({.width = 4}));
  WidgetPtr bar = Row::create({.children = row});
  if (props.centerTitle && props.title) {
    // The title centred over the whole bar, behind the leading control and the actions.
    bar = Stack::create({.alignment = Alignment::center, .children = {
        Padding::create({.padding = EdgeInsets::symmetric({.horizontal = props.height, .vertical = 0}),
                         .child = titled(props.title)}),
        Positioned::fill({.child = bar}),
    }});
  }
  // A layer of its own: the page scrolling or animating under it leaves the bar alone.
  return RepaintBoundary::wrap(Container::create({
      .color = bg,
      .height = props.height,
      .child = DefaultTextStyle::merge({.style = TextStyle{.color = fg}, .child = bar}),
  }));
}

}  // namespace korvel::toolkit::ui
