#pragma once

// RenderSheetBox: lays out a draggable sheet's content at its SheetExtent's size, along
// the bottom of the room it gets, and relayouts when the size changes.
//
// The available height (size 1) is the maximum height of the constraints, reported to
// the extent on every layout. The content spans the width and is exactly
// size x available high. With `expand` the box fills its constraints (only the content
// takes hits, the room above it lets them through); without it the box is the content.
//
// The box is a repaint boundary that covers only its content: a drag relays it out every
// frame, and the frame then repaints where the sheet was and is, not the page around it.

#include <memory>

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_extent.h"

namespace korvel::toolkit::ui {

class RenderSheetBox final : public RenderShiftedBox {
 public:
  RenderSheetBox(std::shared_ptr<SheetExtent> extent, bool expand);
  ~RenderSheetBox() override;

  void setExtent(std::shared_ptr<SheetExtent> extent);
  void setExpand(bool expand);

  // The content's area: the room above it is never painted.
  Rect paintBounds() const override;

  void attach(PipelineOwner& owner) override;
  void detach() override;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;

 private:
  void listen();
  void unlisten();

  std::shared_ptr<SheetExtent> _extent;
  bool _expand;
  std::optional<SheetExtent::ListenerId> _listener;
};

}  // namespace korvel::toolkit::ui
