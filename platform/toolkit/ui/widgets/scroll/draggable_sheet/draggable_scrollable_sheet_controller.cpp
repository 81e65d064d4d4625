#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_controller.h"

#include <stdexcept>

namespace korvel::toolkit::ui {

DraggableScrollableController::~DraggableScrollableController() {
  if (_extent) _extent->removeListener(_extentListener);
}

SheetExtent& DraggableScrollableController::extent() const {
  if (!_extent) throw std::logic_error("DraggableScrollableController is not attached to a sheet");
  return *_extent;
}

async::Future<void> DraggableScrollableController::animateTo(double size, Duration duration, CurvePtr curve) {
  return extent().animateTo(size, duration, std::move(curve));
}

void DraggableScrollableController::jumpTo(double size) { extent().setSize(size); }

void DraggableScrollableController::attach(std::shared_ptr<SheetExtent> extent) {
  if (extent == _extent) return;
  if (_extent) _extent->removeListener(_extentListener);
  _extent = std::move(extent);
  if (_extent) _extentListener = _extent->addListener([this] { _listeners.notify(); });
}

void DraggableScrollableController::detach(const SheetExtent& extent) {
  if (_extent.get() != &extent) return;
  _extent->removeListener(_extentListener);
  _extent.reset();
}

}  // namespace korvel::toolkit::ui
