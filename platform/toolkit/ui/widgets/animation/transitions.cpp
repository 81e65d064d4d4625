#include "platform/toolkit/ui/widgets/animation/transitions.h"

#include <algorithm>
#include <optional>

#include "platform/toolkit/ui/widgets/effects/opacity.h"

namespace korvel::toolkit::ui {

RenderObjectPtr FractionalTranslation::createRenderObject(BuildContext& context) const {
  (void)context;
  return std::make_shared<RenderFractionalTranslation>(props.translation);
}

void FractionalTranslation::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  (void)context;
  static_cast<RenderFractionalTranslation&>(renderObject).setTranslation(props.translation);
}

namespace {

class AnimationBuilderState final : public State<AnimationBuilder> {
 public:
  void initState() override { listen(); }
  void didUpdateWidget(const AnimationBuilder& old) override {
    if (old.props.animation == widget().props.animation) return;
    unlisten(old.props.animation);
    listen();
  }
  void dispose() override { unlisten(widget().props.animation); }
  WidgetPtr build(BuildContext& context) override {
    const auto& p = widget().props;
    const double value = p.animation ? p.animation->value() : 0.0;
    return p.builder ? p.builder(context, value, p.child) : p.child;
  }

 private:
  void listen() {
    if (!widget().props.animation) return;
    _listener = widget().props.animation->addListener([this] { setState(); });
  }
  void unlisten(const AnimationPtr& animation) {
    if (animation && _listener) animation->removeListener(*_listener);
    _listener.reset();
  }

  std::optional<Animation<double>::ListenerId> _listener;
};

}  // namespace

std::shared_ptr<StateBase> AnimationBuilder::createState() const { return std::make_shared<AnimationBuilderState>(); }

WidgetPtr SlideTransition::build(BuildContext& context) const {
  (void)context;
  const Offset begin = props.begin;
  const Offset end = props.end;
  return AnimationBuilder::create({.animation = props.animation,
                                   .builder = [begin, end](BuildContext&, double t, const WidgetPtr& child) -> WidgetPtr {
                                     return FractionalTranslation::create(
                                         {.translation = begin + (end - begin) * t, .child = child});
                                   },
                                   .child = props.child});
}

WidgetPtr FadeTransition::build(BuildContext& context) const {
  (void)context;
  return AnimationBuilder::create({.animation = props.animation,
                                   .builder = [](BuildContext&, double t, const WidgetPtr& child) -> WidgetPtr {
                                     return Opacity::create({.opacity = std::clamp(t, 0.0, 1.0), .child = child});
                                   },
                                   .child = props.child});
}

}  // namespace korvel::toolkit::ui
