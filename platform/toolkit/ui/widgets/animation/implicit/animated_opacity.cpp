#include "platform/toolkit/ui/widgets/animation/implicit/animated_opacity.h"

#include "platform/toolkit/ui/widgets/effects/opacity.h"

namespace korvel::toolkit::ui {

namespace {

class AnimatedOpacityState final : public ImplicitlyAnimatedState<AnimatedOpacity> {
 protected:
  void updateTweens() override { track(_opacity, widget().props.opacity); }

 public:
  WidgetPtr build(BuildContext&) override {
    return Opacity::create({.opacity = value(_opacity), .child = widget().props.child});
  }

 private:
  ImplicitValue<double> _opacity;
};

}  // namespace

std::shared_ptr<StateBase> AnimatedOpacity::createState() const { return std::make_shared<AnimatedOpacityState>(); }

}  // namespace korvel::toolkit::ui
