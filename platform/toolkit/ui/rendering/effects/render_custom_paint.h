#pragma once

// RenderCustomPaint: runs a CustomPainter behind its child and a foreground painter in
// front of it. Without a child the box takes `preferredSize` within its constraints.
//
//   auto ring = std::make_shared<RenderCustomPaint>(std::make_shared<RingPainter>(0.3, green));
//   ring->setPreferredSize({200, 200});
//   ring->setPainter(std::make_shared<RingPainter>(0.3, green));   // shouldRepaint false: no repaint
//
// While attached it listens to each painter's repaint source. Hits: the child first, then
// the foreground painter's and the painter's hitTest (a painter claims its whole box unless
// it says otherwise).

#include "platform/toolkit/ui/rendering/effects/custom_painter.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"
#include "platform/toolkit/ui/rendering/layers/repaint_streak.h"

namespace korvel::toolkit::ui {

class RenderCustomPaint final : public RenderProxyBox {
 public:
  explicit RenderCustomPaint(CustomPainterRef painter = nullptr, CustomPainterRef foregroundPainter = nullptr,
                             Size preferredSize = {});
  ~RenderCustomPaint() override;

  const CustomPainterRef& painter() const { return _back.painter; }
  void setPainter(CustomPainterRef painter);
  const CustomPainterRef& foregroundPainter() const { return _front.painter; }
  void setForegroundPainter(CustomPainterRef painter);
  // A painter with a repaint source repaints on its own, often: it is a repaint boundary,
  // so its ticks repaint its region alone. So is one replaced, frame after frame, by
  // painters that ask to repaint (an animation that rebuilds it; repaint_streak.h).
  bool isRepaintBoundary() const override;
  Size preferredSize() const { return _preferredSize; }
  void setPreferredSize(Size size);

  void attach(PipelineOwner& owner) override;
  void detach() override;
  void paint(PaintingContext& context, Offset offset) override;

 protected:
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  void performLayout() override;
  bool hitTestSelf(Offset position) override;
  bool hitTestChildren(BoxHitTestResult& result, Offset position) override;

 private:
  struct Slot {
    CustomPainterRef painter;
    RepaintSource::ListenerId listener = 0;
    bool listening = false;
  };
  // Swaps the painter of `slot`, repainting when it asks to and moving the listener.
  void replace(Slot& slot, CustomPainterRef painter);
  void listen(Slot& slot);
  void unlisten(Slot& slot);
  void paintWith(const CustomPainter& painter, PaintingContext& context, Offset offset);

  Slot _back;
  Slot _front;
  Size _preferredSize;
  RepaintStreak _streak;
};

}  // namespace korvel::toolkit::ui
