#pragma once

// DraggableScrollableSheet: a panel along the bottom that the user drags between a
// minimum and a maximum size, with a scrolling list inside it.
//
//   DraggableScrollableSheet::create({
//       .initialChildSize = 0.25, .minChildSize = 0.25, .maxChildSize = 0.9,
//       .snap = true, .snapSizes = {0.5},
//       .controller = sheetController,                  // optional (jumpTo, animateTo, size)
//       .builder = [](BuildContext&, std::shared_ptr<ScrollController> scroll) {
//         return ListView::create({.controller = scroll, .children = rows});
//       }});
//
// Sizes are fractions of the height the sheet gets. The content built by `builder` must
// hand the given ScrollController to its scrollable: the sheet moves through that list's
// drags. Dragging the list up grows the sheet until maxChildSize, and only then scrolls the
// list; dragging it down scrolls the list back to its top first, and then shrinks the sheet
// down to minChildSize. On release the sheet settles (SheetExtent::settle): with `snap`, to
// the nearest of [min, snapSizes, max] after a slow release and to the next stop in the
// direction of a fling faster than snapFlingVelocity; without snapping it coasts. A
// release while the list itself scrolls flings the list.
//
// With `expand` (the default) the sheet fills its area and the content sits at the bottom;
// without it the sheet is only as tall as its content.

#include <functional>
#include <memory>
#include <vector>

#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_controller.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"

namespace korvel::toolkit::ui {

struct DraggableScrollableSheetProps {
  KeyRef key;
  double initialChildSize = 0.5;
  double minChildSize = 0.25;
  double maxChildSize = 1.0;
  bool expand = true;
  bool snap = false;
  std::vector<double> snapSizes;
  double snapFlingVelocity = 500.0;
  Duration snapAnimationDuration = std::chrono::milliseconds(200);
  std::shared_ptr<DraggableScrollableController> controller;
  std::function<WidgetPtr(BuildContext& context, std::shared_ptr<ScrollController> scrollController)> builder;
};

class DraggableScrollableSheet final
    : public PropsWidget<DraggableScrollableSheet, StatefulWidget, DraggableScrollableSheetProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

class DraggableScrollableSheetState final : public TickerProviderState<DraggableScrollableSheet> {
 public:
  SheetExtent& extent() const { return *_extent; }
  const std::shared_ptr<ScrollController>& scrollController() const { return _scrollController; }

  void initState() override;
  void didUpdateWidget(const DraggableScrollableSheet& oldWidget) override;
  void dispose() override;
  WidgetPtr build(BuildContext& context) override;

 private:
  SheetExtentSettings settings() const;

  std::shared_ptr<SheetExtent> _extent;
  std::shared_ptr<ScrollController> _scrollController;
};

}  // namespace korvel::toolkit::ui
