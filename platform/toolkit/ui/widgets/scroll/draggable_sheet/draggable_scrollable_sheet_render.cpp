#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_render.h"

namespace korvel::toolkit::ui {

RenderSheetBox::RenderSheetBox(std::shared_ptr<SheetExtent> extent, bool expand)
    : _extent(std::move(extent)), _expand(expand) {
  setIsRepaintBoundary(true);
}

RenderSheetBox::~RenderSheetBox() { unlisten(); }

void RenderSheetBox::setExtent(std::shared_ptr<SheetExtent> extent) {
  if (extent == _extent) return;
  unlisten();
  _extent = std::move(extent);
  if (attached()) listen();
  markNeedsLayout();
}

void RenderSheetBox::setExpand(bool expand) {
  if (expand == _expand) return;
  _expand = expand;
  markNeedsLayout();
}

void RenderSheetBox::listen() {
  if (_extent && !_listener) _listener = _extent->addListener([this] { markNeedsLayout(); });
}

void RenderSheetBox::unlisten() {
  if (_extent && _listener) _extent->removeListener(*_listener);
  _listener.reset();
}

void RenderSheetBox::attach(PipelineOwner& owner) {
  RenderShiftedBox::attach(owner);
  listen();
}

void RenderSheetBox::detach() {
  unlisten();
  RenderShiftedBox::detach();
}

Rect RenderSheetBox::paintBounds() const {
  const RenderBox* content = child();
  if (content == nullptr) return Rect::fromOffsetSize({}, Size{size().width, 0});
  const auto* data = content->parentDataAs<BoxParentData>();
  return content->paintBounds().shift(data != nullptr ? data->offset : Offset{});
}

Size RenderSheetBox::computeDryLayout(const BoxConstraints& constraints) const {
  const double available = constraints.hasBoundedHeight() ? constraints.maxHeight : 0.0;
  const Size content{constraints.constrainWidth(), available * (_extent ? _extent->size() : 0.0)};
  return _expand && constraints.hasBoundedHeight() ? constraints.biggest() : constraints.constrain(content);
}

void RenderSheetBox::performLayout() {
  const BoxConstraints& c = constraints();
  const double available = c.hasBoundedHeight() ? c.maxHeight : 0.0;
  if (_extent) _extent->setAvailablePixels(available);
  const Size content{c.constrainWidth(), available * (_extent ? _extent->size() : 0.0)};
  setSize(_expand && c.hasBoundedHeight() ? c.biggest() : c.constrain(content));
  if (child() == nullptr) return;
  child()->layout(BoxConstraints::tight(content), true);
  if (auto* data = child()->parentDataAs<BoxParentData>()) data->offset = {0, size().height - content.height};
}

}  // namespace korvel::toolkit::ui
