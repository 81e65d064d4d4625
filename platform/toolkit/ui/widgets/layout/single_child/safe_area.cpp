#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"

#include <algorithm>

#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::toolkit::ui {

WidgetPtr SafeArea::build(BuildContext& context) const {
  const MediaQueryData& data = MediaQuery::of(context);
  EdgeInsets insets = data.padding;
  if (props.maintainBottomViewPadding) insets.bottom = data.viewPadding.bottom;
  const EdgeInsets padding{props.left ? std::max(insets.left, props.minimum.left) : props.minimum.left,
                           props.top ? std::max(insets.top, props.minimum.top) : props.minimum.top,
                           props.right ? std::max(insets.right, props.minimum.right) : props.minimum.right,
                           props.bottom ? std::max(insets.bottom, props.minimum.bottom) : props.minimum.bottom};
  return Padding::create(
      {.padding = padding,
       .child = MediaQuery::create(
           {.data = data.removePadding({.left = props.left, .top = props.top, .right = props.right, .bottom = props.bottom}),
            .child = props.child})});
}

}  // namespace korvel::toolkit::ui
