#pragma once

// ReportHeight: lays its child out unchanged and tells `onHeight` the child's height after the
// frame: after the first layout, and after every layout in which the height moved by more than
// half a logical pixel since the last report. The home screen's sheet measures its collapsed
// block and its list's content with it.
//
//   ReportHeight::create({.onHeight = [weak](double h) { ... }, .child = column})
//
// A new widget replaces the callback and keeps the last reported height (no report by itself).

#include <functional>
#include <optional>

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::app {

class RenderReportHeight final : public toolkit::ui::RenderProxyBox {
 public:
  explicit RenderReportHeight(std::function<void(double)> onHeight) : _onHeight(std::move(onHeight)) {}
  void setOnHeight(std::function<void(double)> onHeight) { _onHeight = std::move(onHeight); }
  std::optional<double> lastHeight() const { return _lastHeight; }

 protected:
  void performLayout() override;

 private:
  std::function<void(double)> _onHeight;
  std::optional<double> _lastHeight;
};

struct ReportHeightProps {
  toolkit::ui::KeyRef key;
  std::function<void(double)> onHeight;
  toolkit::ui::WidgetPtr child;
};

class ReportHeight final
    : public toolkit::ui::PropsWidget<ReportHeight, toolkit::ui::SingleChildRenderObjectWidget, ReportHeightProps> {
 public:
  using PropsWidget::PropsWidget;
  const toolkit::ui::WidgetPtr& child() const override { return props.child; }
  toolkit::ui::RenderObjectPtr createRenderObject(toolkit::ui::BuildContext&) const override;
  void updateRenderObject(toolkit::ui::BuildContext&, toolkit::ui::RenderObject& renderObject) const override;
};

}  // namespace korvel::app
