#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"

#include "platform/toolkit/ui/widgets/scroll/lists/lazy_list.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/list_body.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {

WidgetPtr ListView::build(BuildContext& context) const {
  if (props.itemBuilder && !props.reverse) {
    return SingleChildScrollView::create({.scrollDirection = props.scrollDirection,
                                          .padding = props.padding,
                                          .controller = props.controller,
                                          .physics = props.physics,
                                          .clipBehavior = props.clipBehavior,
                                          .child = LazyList::create({.axis = props.scrollDirection,
                                                                     .itemCount = props.itemCount,
                                                                     .itemExtent = props.itemExtent,
                                                                     .cacheExtent = props.cacheExtent,
                                                                     .itemBuilder = props.itemBuilder})});
  }
  WidgetList rows;
  if (props.itemBuilder) {
    rows.reserve(static_cast<std::size_t>(std::max(props.itemCount, 0)));
    for (int i = 0; i < props.itemCount; ++i) {
      WidgetPtr row = props.itemBuilder(context, i);
      rows.push_back(row ? row : SizedBox::create({}));
    }
  } else {
    for (const auto& row : props.children) rows.push_back(row ? row : SizedBox::create({}));
  }
  if (props.itemExtent) {
    const bool vertical = props.scrollDirection == Axis::vertical;
    for (auto& row : rows) {
      row = vertical ? SizedBox::create({.height = *props.itemExtent, .child = row})
                     : SizedBox::create({.width = *props.itemExtent, .child = row});
    }
  }
  return SingleChildScrollView::create({.scrollDirection = props.scrollDirection,
                                        .reverse = props.reverse,
                                        .padding = props.padding,
                                        .controller = props.controller,
                                        .physics = props.physics,
                                        .clipBehavior = props.clipBehavior,
                                        .child = ListBody::create({.mainAxis = props.scrollDirection,
                                                                   .reverse = props.reverse,
                                                                   .children = std::move(rows)})});
}

}  // namespace korvel::toolkit::ui
