#include "platform/toolkit/ui/widgets/animation/implicit/animated_size.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

namespace {

struct AnimatedSizeBoxProps {
  KeyRef key;
  std::shared_ptr<AnimationController> controller;
  CurvePtr curve;
  AlignmentGeometry alignment;
  Clip clip = Clip::hardEdge;
  WidgetPtr child;
};

class AnimatedSizeBox final : public PropsWidget<AnimatedSizeBox, SingleChildRenderObjectWidget, AnimatedSizeBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override {
    return std::make_shared<RenderAnimatedSize>(props.controller, props.curve, props.alignment,
                                                Directionality::of(context), props.clip);
  }
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override {
    auto& box = static_cast<RenderAnimatedSize&>(renderObject);
    box.setCurve(props.curve);
    box.setAlignment(props.alignment);
    box.setTextDirection(Directionality::of(context));
    box.setClip(props.clip);
  }
};

class AnimatedSizeState final : public TickerProviderState<AnimatedSize> {
 public:
  void initState() override {
    _controller = std::make_shared<AnimationController>(
        *this,
        AnimationControllerOptions{.value = 1.0, .duration = widget().props.duration, .debugLabel = "AnimatedSize"});
  }
  void didUpdateWidget(const AnimatedSize&) override { _controller->setDuration(widget().props.duration); }

  WidgetPtr build(BuildContext&) override {
    const auto& p = widget().props;
    return AnimatedSizeBox::create({.controller = _controller,
                                    .curve = p.curve,
                                    .alignment = p.alignment,
                                    .clip = p.clipBehavior,
                                    .child = p.child});
  }

  void dispose() override {
    _controller->dispose();
    TickerProviderState::dispose();
  }

 private:
  std::shared_ptr<AnimationController> _controller;
};

}  // namespace

std::shared_ptr<StateBase> AnimatedSize::createState() const { return std::make_shared<AnimatedSizeState>(); }

}  // namespace korvel::toolkit::ui
