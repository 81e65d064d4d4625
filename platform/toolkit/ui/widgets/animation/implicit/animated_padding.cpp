#include "platform/toolkit/ui/widgets/animation/implicit/animated_padding.h"

#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::toolkit::ui {

namespace {

class AnimatedPaddingState final : public ImplicitlyAnimatedState<AnimatedPadding> {
 protected:
  void updateTweens() override { track(_padding, widget().props.padding); }

 public:
  WidgetPtr build(BuildContext&) override {
    return Padding::create({.padding = value(_padding), .child = widget().props.child});
  }

 private:
  ImplicitValue<EdgeInsetsGeometry> _padding;
};

}  // namespace

std::shared_ptr<StateBase> AnimatedPadding::createState() const { return std::make_shared<AnimatedPaddingState>(); }

}  // namespace korvel::toolkit::ui
