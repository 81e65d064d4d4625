#include "app/widgets/home/sheet_frame/report_height.h"

#include <cmath>

#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

void RenderReportHeight::performLayout() {
  RenderProxyBox::performLayout();
  const double height = size().height;
  if (_lastHeight) {
    const double moved = std::abs(height - *_lastHeight);
    // A difference that is not a number counts as no change.
    if (!(moved > 0.5)) return;
  }
  _lastHeight = height;
  ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
  if (binding == nullptr || !_onHeight) return;
  // The callback this layout saw, called once the frame is done.
  binding->addPostFrameCallback([report = _onHeight, height](ui::MonoTime) { report(height); });
}

ui::RenderObjectPtr ReportHeight::createRenderObject(ui::BuildContext&) const {
  return std::make_shared<RenderReportHeight>(props.onHeight);
}

void ReportHeight::updateRenderObject(ui::BuildContext&, ui::RenderObject& renderObject) const {
  static_cast<RenderReportHeight&>(renderObject).setOnHeight(props.onHeight);
}

}  // namespace korvel::app
