#include "platform/toolkit/ui/material/selectors.h"

#include "platform/toolkit/ui/material/control_states.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {

WidgetPtr ChoiceChip::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const ColorScheme s = theme.colorScheme;
  const TextStyle label = theme.textTheme.labelLarge;
  const ChoiceChipProps p = props;
  std::function<void()> onPressed;
  if (p.onSelected) onPressed = [cb = p.onSelected, selected = p.selected] { cb(!selected); };
  return InteractiveControl::create({
      .onPressed = onPressed,
      .selected = p.selected,
      .semantics = {.selected = p.selected},
      .builder = [s, p, label](BuildContext&, const ControlStates& st) -> WidgetPtr {
        Color fg = p.selected ? s.onSecondaryContainer : s.onSurfaceVariant;
        Color bg = p.selected ? s.secondaryContainer : Color(0x00000000);
        if (st.disabled) {
          fg = s.onSurface.withOpacity(0.38);
          bg = p.selected ? s.onSurface.withOpacity(0.12) : bg;
        }
        BoxDecoration box{.color = st.overlay(bg, fg), .borderRadius = BorderRadius::circular(8)};
        if (!p.selected) {
          box.border = Border::all(BorderSide{.color = st.disabled ? s.onSurface.withOpacity(0.12) : s.outline});
        }
        WidgetList row;
        if (p.selected && p.showCheckmark) {
          row.push_back(Icon::create({.icon = Icons::check, .size = 18, .color = fg}));
          row.push_back(SizedBox::create({.width = 8}));
        }
        row.push_back(DefaultTextStyle::merge({.style = label.withColor(fg), .maxLines = 1, .child = p.label}));
        return Container::create({
            .padding = EdgeInsets::symmetric({.horizontal = p.selected && p.showCheckmark ? 8.0 : 16.0, .vertical = 0}),
            .decoration = box,
            .height = 32,
            .child = Row::create({.mainAxisSize = MainAxisSize::min, .children = row}),
        });
      },
  });
}

WidgetPtr SegmentedSelector::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const ColorScheme s = theme.colorScheme;
  const TextStyle label = theme.textTheme.labelLarge;
  const int count = int(props.segments.size());
  WidgetList children;
  for (int i = 0; i < count; ++i) {
    const Segment segment = props.segments[size_t(i)];
    const bool selected = i == props.selectedIndex;
    std::function<void()> onPressed;
    if (props.onChanged && segment.enabled) {
      onPressed = [cb = props.onChanged, i, selected] { if (!selected) cb(i); };
    }
    const double radius = props.height / 2;
    const Radius r = Radius::circular(radius), none = Radius::circular(0);
    const BorderRadius corners = BorderRadius::only({.topLeft = i == 0 ? r : none, .topRight = i == count - 1 ? r : none,
                                                     .bottomLeft = i == 0 ? r : none,
                                                     .bottomRight = i == count - 1 ? r : none});
    children.push_back(Expanded::create({.child = InteractiveControl::create({
        .onPressed = onPressed,
        .selected = selected,
        .semantics = {.selected = selected},
        .builder = [s, segment, selected, label, corners](BuildContext&, const ControlStates& st) -> WidgetPtr {
          Color fg = selected ? s.onSecondaryContainer : s.onSurface;
          if (st.disabled) fg = s.onSurface.withOpacity(0.38);
          const Color bg = selected ? s.secondaryContainer : Color(0x00000000);
          return Container::create({
              .alignment = Alignment::center,
              .padding = EdgeInsets::symmetric({.horizontal = 8, .vertical = 0}),
              .decoration = BoxDecoration{.color = st.overlay(bg, fg),
                                          .border = Border::all(BorderSide{.color = s.outline}),
                                          .borderRadius = corners},
              .child = Text::create({.data = segment.label, .style = label.withColor(fg), .maxLines = 1,
                                     .overflow = TextOverflow::ellipsis}),
          });
        },
    })}));
  }
  return SizedBox::create({.height = props.height, .child = Row::create({.children = children})});
}

}  // namespace korvel::toolkit::ui
