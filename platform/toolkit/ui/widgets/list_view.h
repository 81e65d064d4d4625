#pragma once

// ListView: a scrolling list of rows along an axis.
//
//   ListView::create({.children = {rowA, rowB, rowC}})
//   ListView::create({.itemCount = 50, .itemExtent = 48,
//                     .itemBuilder = [](BuildContext&, int i) { return Text::create({.data = name(i)}); }})
//   ListView::create({.controller = sheetScroll, .padding = EdgeInsets::only({.bottom = 24}), .children = rows})
//
// Rows are stretched across the cross axis; with itemExtent each row is exactly that long
// along the scroll axis (the rows are then wrapped, so their keys no longer match rows
// across rebuilds: keyed reordering keeps state only without itemExtent). Every row is built and laid out (no lazy building yet), so keep
// builder lists to a few hundred rows. Scrolling, flings and clipping are those of
// SingleChildScrollView.

#include <functional>
#include <memory>
#include <optional>

#include "platform/toolkit/ui/widgets/single_child_scroll_view.h"

namespace korvel::toolkit::ui {

struct ListViewProps {
  KeyRef key;
  Axis scrollDirection = Axis::vertical;
  bool reverse = false;
  std::shared_ptr<ScrollController> controller;
  std::shared_ptr<const ScrollPhysics> physics;
  std::optional<EdgeInsetsGeometry> padding;
  std::optional<double> itemExtent;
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
