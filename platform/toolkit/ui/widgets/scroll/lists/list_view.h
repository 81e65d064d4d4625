#pragma once

// ListView: a scrolling list of rows along an axis.
//
//   ListView::create({.children = {rowA, rowB, rowC}})
//   ListView::create({.itemCount = 50, .itemExtent = 48,
//                     .itemBuilder = [](BuildContext&, int i) { return Text::create({.data = name(i)}); }})
//   ListView::create({.controller = sheetScroll, .padding = EdgeInsets::only({.bottom = 24}), .children = rows})
//
// Rows are stretched across the cross axis; with itemExtent each row is exactly that long
// along the scroll axis. A builder list is lazy (LazyList): only the rows in the viewport
// and within cacheExtent of it are built, laid out and painted, so it may hold thousands
// of rows; its scroll extent is exact with itemExtent and otherwise estimated from the
// rows built so far. A list of children (and a reversed builder list) builds every row
// (with itemExtent the rows are then wrapped, so their keys no longer match rows across
// rebuilds: keyed reordering keeps state only without itemExtent). Scrolling, flings and
// clipping are those of SingleChildScrollView.

#include <functional>
#include <memory>
#include <optional>

#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::toolkit::ui {

struct ListViewProps {
  KeyRef key;
  Axis scrollDirection = Axis::vertical;
  bool reverse = false;
  std::shared_ptr<ScrollController> controller;
  std::shared_ptr<const ScrollPhysics> physics;
  std::optional<EdgeInsetsGeometry> padding;
  std::optional<double> itemExtent;
  // How far beyond the viewport's edges a builder list builds rows ahead.
  double cacheExtent = 250;
  Clip clipBehavior = Clip::hardEdge;
  // Either the rows, or a builder of itemCount rows (used when set).
  WidgetList children;
  int itemCount = 0;
  std::function<WidgetPtr(BuildContext& context, int index)> itemBuilder;
};

class ListView final : public PropsWidget<ListView, StatelessWidget, ListViewProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
