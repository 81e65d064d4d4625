#pragma once

// LazyList: the widget of RenderLazyList, rows built on demand by index. ListView puts one
// inside its viewport for itemBuilder lists; it only works inside a scroll view's
// viewport (outside one it builds every row).
//
//   LazyList::create({.itemCount = 10'000, .itemExtent = 48,
//                     .itemBuilder = [](BuildContext&, int i) { return row(i); }})
//
// A row is built when it comes within cacheExtent of the viewport and dropped (its
// element and state disposed) when it leaves that range; rows that stay keep their
// elements and are not built again while the list scrolls. A new LazyList configuration
// builds the present rows again. A row whose key matches a row built at another index
// (items moved in the data) takes that row's element, state included.

#include <functional>
#include <optional>

#include "platform/toolkit/ui/foundation/axis.h"
#include "platform/toolkit/ui/rendering/scroll/render_lazy_list.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct LazyListProps {
  KeyRef key;
  Axis axis = Axis::vertical;
  int itemCount = 0;
  std::optional<double> itemExtent;
  double cacheExtent = RenderLazyList::kDefaultCacheExtent;
  std::function<WidgetPtr(BuildContext& context, int index)> itemBuilder;
  // Each row paints as a layer of its own (RepaintBoundary, keyed as the row): scrolling
  // and a change in one row leave the other rows' pixels alone.
  bool addRepaintBoundaries = true;
};

class LazyList final : public PropsWidget<LazyList, RenderObjectWidget, LazyListProps> {
 public:
  using PropsWidget::PropsWidget;
  ElementPtr createElement() const override;
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
